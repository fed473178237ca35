# CPack's last step for the Windows zip (CPACK_POST_BUILD_SCRIPTS): writes
# the zip again with its entries in the byte order of their names. CPack
# adds files in the order the file system lists its staging folder, which
# another machine need not share. The entries keep their dates: the writer
# takes SOURCE_DATE_EPOCH, as CPack's does.
foreach(zip IN LISTS CPACK_PACKAGE_FILES)
  set(entries "${zip}.entries")
  file(REMOVE_RECURSE "${entries}")
  file(MAKE_DIRECTORY "${entries}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${zip}"
    WORKING_DIRECTORY "${entries}" COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE names RELATIVE "${entries}" LIST_DIRECTORIES false "${entries}/*")
  list(SORT names)
  file(REMOVE "${zip}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${zip}" --format=zip -- ${names}
    WORKING_DIRECTORY "${entries}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${entries}")
endforeach()
