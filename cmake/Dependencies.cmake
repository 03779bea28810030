# The libraries the program builds on, each looked for here so that a missing
# one stops the configure step with the Debian package that provides it
# (tools/install-deps installs them all).

function(xtalyx_missing what package)
  message(FATAL_ERROR "${what} not found: install the Debian package ${package} "
                      "(tools/install-deps does)")
endfunction()

# A library of headers only, as an interface target.
function(xtalyx_header_library target header package)
  find_path(XTALYX_${target}_INCLUDE_DIR NAMES ${header})
  if(NOT XTALYX_${target}_INCLUDE_DIR)
    xtalyx_missing("${header}" ${package})
  endif()
  add_library(xtalyx_dependency_${target} INTERFACE)
  target_include_directories(xtalyx_dependency_${target} SYSTEM INTERFACE
                             ${XTALYX_${target}_INCLUDE_DIR})
  add_library(xtalyx::dependency::${target} ALIAS xtalyx_dependency_${target})
endfunction()

# gemmi's CIF reader parses with PEGTL and formats with stb_sprintf.
xtalyx_header_library(gemmi gemmi/cif.hpp gemmi-dev)
xtalyx_header_library(pegtl tao/pegtl.hpp tao-pegtl-dev)
xtalyx_header_library(stb stb/stb_sprintf.h libstb-dev)
target_link_libraries(xtalyx_dependency_gemmi INTERFACE xtalyx_dependency_pegtl
                      xtalyx_dependency_stb)
xtalyx_header_library(cli11 CLI/CLI.hpp libcli11-dev)
xtalyx_header_library(json nlohmann/json.hpp nlohmann-json3-dev)

find_package(fmt QUIET)
if(NOT fmt_FOUND)
  xtalyx_missing("The fmt library (fmtConfig.cmake)" libfmt-dev)
endif()
