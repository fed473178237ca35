# Header-only libraries from Debian packages: nlohmann/json
# (nlohmann-json3-dev, <nlohmann/json.hpp>) and CLI11 (libcli11-dev,
# <CLI/CLI.hpp>), as the interface targets quorvel_json and quorvel_cli11.
#
# The native build takes them where Debian installs them. The cross build
# must never see the host's /usr/include as a whole: its C library headers
# are not mingw-w64's. Each package's own folder (/usr/include/nlohmann,
# /usr/include/CLI) is linked into a folder of its own in the build tree,
# and only that folder goes on the cross compiler's path.
set(QUORVEL_HEADER_ROOT /usr/include CACHE PATH "where nlohmann-json3-dev and libcli11-dev put their headers")

function(quorvel_header_library target folder header package)
  if(NOT EXISTS ${QUORVEL_HEADER_ROOT}/${folder}/${header})
    message(FATAL_ERROR "${QUORVEL_HEADER_ROOT}/${folder}/${header} is missing: install ${package} (tools/setup.sh)")
  endif()
  add_library(${target} INTERFACE)
  if(CMAKE_CROSSCOMPILING)
    set(own ${CMAKE_BINARY_DIR}/third_party/${target})
    file(MAKE_DIRECTORY ${own})
    file(CREATE_LINK ${QUORVEL_HEADER_ROOT}/${folder} ${own}/${folder} SYMBOLIC)
    target_include_directories(${target} SYSTEM INTERFACE ${own})
  elseif(NOT QUORVEL_HEADER_ROOT STREQUAL "/usr/include")
    target_include_directories(${target} SYSTEM INTERFACE ${QUORVEL_HEADER_ROOT})
  endif()
endfunction()

quorvel_header_library(quorvel_json nlohmann json.hpp nlohmann-json3-dev)
quorvel_header_library(quorvel_cli11 CLI CLI.hpp libcli11-dev)
