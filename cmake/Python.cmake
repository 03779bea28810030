# The Python module (src/python): pybind11 over Debian's /usr/bin/python3, whose
# numpy it returns arrays of. Built when its packages are present; the program
# alone needs none of them, the tests need all. Sets XTALYX_PYTHON.
#
# The interpreter is found as the package "Python", apart from the "Python3"
# the tests run their scripts with.

set(XTALYX_PYTHON_INTERPRETER /usr/bin/python3 CACHE FILEPATH
    "The Python the module is built and installed for (Debian's, with its numpy)")
set(XTALYX_PYTHON OFF)
set(xtalyx_python_missing)
if(XTALYX_SANITIZE OR XTALYX_FUZZ)
  # A module built with the sanitizers cannot be loaded into an interpreter built without.
  message(STATUS "The Python module is not built with the sanitizers")
  return()
endif()
if(NOT DEFINED Python_EXECUTABLE AND EXISTS ${XTALYX_PYTHON_INTERPRETER})
  set(Python_EXECUTABLE ${XTALYX_PYTHON_INTERPRETER})
endif()
find_package(Python 3.7 QUIET COMPONENTS Interpreter Development.Module)
if(NOT Python_Interpreter_FOUND)
  list(APPEND xtalyx_python_missing python3)
endif()
if(NOT Python_Development.Module_FOUND)
  list(APPEND xtalyx_python_missing python3-dev)
endif()
if(Python_Interpreter_FOUND AND Python_Development.Module_FOUND)
  # pybind11 finds its Python itself when none was found before it.
  find_package(pybind11 2.6 CONFIG QUIET)
endif()
if(NOT pybind11_FOUND)
  list(APPEND xtalyx_python_missing pybind11-dev)
endif()
if(Python_Interpreter_FOUND)
  execute_process(COMMAND ${Python_EXECUTABLE} -c "from numpy import ndarray" RESULT_VARIABLE no_numpy
                  OUTPUT_QUIET ERROR_QUIET)
  if(no_numpy)
    list(APPEND xtalyx_python_missing python3-numpy)
  endif()
endif()

if(xtalyx_python_missing)
  list(JOIN xtalyx_python_missing " " names)
  if(XTALYX_TESTS)
    message(FATAL_ERROR "The Python module needs the Debian packages ${names}: install them "
                        "(tools/install-deps --tests does), or configure with -DXTALYX_TESTS=OFF "
                        "to build the program alone")
  endif()
  message(STATUS "The Python module is not built: install the Debian packages ${names} "
                 "(tools/install-deps --tests does)")
  return()
endif()

set(XTALYX_PYTHON ON)
# The libraries go into the module too, a shared object: position-independent
# code, without interposition so that calls within a library stay direct.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
add_compile_options(-fno-semantic-interposition)
message(STATUS "The Python module is built for ${Python_EXECUTABLE} (Python ${Python_VERSION})")
