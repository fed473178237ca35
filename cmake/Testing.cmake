# GoogleTest: Debian's libgtest-dev natively; for the Windows cross build the
# same version compiled from Debian's googletest sources.
if(CMAKE_CROSSCOMPILING)
  set(QUORVEL_GTEST_SOURCE /usr/src/googletest CACHE PATH "googletest sources")
  set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${QUORVEL_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # googletest's own build already names its targets GTest::gtest and
  # GTest::gtest_main.
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# Registers a GoogleTest executable with CTest. Natively each test case is its
# own CTest test; under wine one process runs them all, since every start of a
# process there costs a good part of a second.
# Labelled "unit", so `ctest -L unit` runs them alone.
function(quorvel_add_gtest target)
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 900 LABELS unit)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS unit)
  endif()
endfunction()

# Which script tests a build registers: "all", or "memory" for the
# sanitized build, which runs only the scripts that feed the programs hostile
# input. The others drive code the native suite already covers and would only
# add minutes under the sanitizers.
set(QUORVEL_SMOKES all CACHE STRING "Script tests to register: all, or memory")
set_property(CACHE QUORVEL_SMOKES PROPERTY STRINGS all memory)

# quorvel_add_smoke(NAME [MEMORY] [TIMEOUT SECONDS] [PASS_REGULAR_EXPRESSION RE]
#                   COMMAND ...): a test of the real programs, labelled "smoke".
# MEMORY marks the scripts the sanitized build runs too. With
# PASS_REGULAR_EXPRESSION the test passes when its output matches RE.
function(quorvel_add_smoke name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "MEMORY" "TIMEOUT;PASS_REGULAR_EXPRESSION" "COMMAND")
  if(QUORVEL_SMOKES STREQUAL "memory" AND NOT arg_MEMORY)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${arg_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS smoke)
  if(arg_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
  if(arg_PASS_REGULAR_EXPRESSION)
    set_tests_properties(${name} PROPERTIES PASS_REGULAR_EXPRESSION "${arg_PASS_REGULAR_EXPRESSION}")
  endif()
endfunction()

