# Release builds (QUORVEL_RELEASE): the same bytes from the same commit in
# any clone. No path of the clone or of the build folder reaches a binary,
# Windows programs carry no link time stamp, and every program is stripped.
# Included before any target is made, so the options reach them all.
add_compile_options(
  $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>
  $<$<COMPILE_LANGUAGE:CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>)
add_link_options(-s)
if(WIN32)
  add_link_options(-Wl,--no-insert-timestamp)
else()
  # Debian's usual hardening for a program it ships.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-D_FORTIFY_SOURCE=2> $<$<COMPILE_LANGUAGE:CXX>:-fstack-protector-strong>)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
