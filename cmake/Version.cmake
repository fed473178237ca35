# The one version of the programs: project(... VERSION ...) reaches
# quorvel-pack --version, the version resource of both .exe files and the
# release packages' names through the generated header quorvel_version.h.
foreach(part MAJOR MINOR PATCH TWEAK)
  set(QUORVEL_VERSION_${part} "${PROJECT_VERSION_${part}}")
  if(QUORVEL_VERSION_${part} STREQUAL "")
    set(QUORVEL_VERSION_${part} 0)
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/generated/quorvel_version.h @ONLY)

add_library(quorvel_version INTERFACE)
target_include_directories(quorvel_version INTERFACE ${PROJECT_BINARY_DIR}/generated)
