# Installs the master side for optimisers (component `evalfarm`):
#
#   <prefix>/lib/libevalfarm.so.0 (SONAME), libevalfarm.so, libevalfarm_fortran.a
#   <prefix>/include/evalfarm.h, evalfarm_limits.h
#   <prefix>/include/evalfarm/fortran/evalfarm.mod   (compiler-specific)
#   <prefix>/lib/cmake/evalfarm/                     find_package(evalfarm [COMPONENTS fortran])
#   <prefix>/lib/pkgconfig/evalfarm.pc               pkg-config --cflags --libs evalfarm
#   <prefix>/lib/pkgconfig/evalfarm-fortran.pc       pkg-config --cflags --libs evalfarm-fortran
#   <prefix>/lib/python3/dist-packages/evalfarm/     import evalfarm (with that folder on PYTHONPATH)
#
# The package defines evalfarm::evalfarm (C, C++) and evalfarm::fortran.
include(${PROJECT_SOURCE_DIR}/cmake/cmake_package_install.cmake)

set(EVALFARM_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
    "Where the Python package evalfarm is installed, relative to the prefix")

install(FILES ${PROJECT_SOURCE_DIR}/bindings/c/evalfarm.h ${PROJECT_SOURCE_DIR}/bindings/c/evalfarm_limits.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT evalfarm)

set(evalfarm_exported evalfarm)
if(TARGET evalfarm_fortran)
  list(APPEND evalfarm_exported evalfarm_fortran)
  get_target_property(evalfarm_module_dir evalfarm_fortran Fortran_MODULE_DIRECTORY)
  install(FILES ${evalfarm_module_dir}/evalfarm.mod
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/evalfarm/fortran COMPONENT evalfarm)
endif()
install(TARGETS ${evalfarm_exported} EXPORT evalfarmTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT evalfarm NAMELINK_COMPONENT evalfarm
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT evalfarm)
install_cmake_package(evalfarm evalfarm)

# A library built with the sanitizers needs their run-time first in whatever links it.
if(FARM_SANITIZE)
  target_link_options(evalfarm INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()

# Written at install time, so that the prefix is the one installed into (--prefix). A
# sanitizer build's library needs the sanitizers' run-time linked first by its callers.
set(PC_SANITIZE "")
if(FARM_SANITIZE)
  set(PC_SANITIZE "-fsanitize=address,undefined ")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/pkg_config_install.cmake)
install_pkg_config_file(evalfarm evalfarm PC_SANITIZE)
if(TARGET evalfarm_fortran)
  install_pkg_config_file(evalfarm-fortran evalfarm)
endif()

# The Python package finds the library by its place relative to the package's own.
install(FILES ${evalfarm_python_sources}
        DESTINATION ${EVALFARM_PYTHON_INSTALL_DIR}/evalfarm COMPONENT evalfarm)
file(RELATIVE_PATH evalfarm_library_from_package
     ${CMAKE_INSTALL_PREFIX}/${EVALFARM_PYTHON_INSTALL_DIR}/evalfarm
     ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/install/_location.py CONTENT
"# Where the shared library is: written by the install.
import os
LIBRARY = os.path.join(os.path.dirname(os.path.abspath(__file__)), \"${evalfarm_library_from_package}\",
                       \"$<TARGET_SONAME_FILE_NAME:evalfarm>\")
")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/install/_location.py
        DESTINATION ${EVALFARM_PYTHON_INSTALL_DIR}/evalfarm COMPONENT evalfarm)
