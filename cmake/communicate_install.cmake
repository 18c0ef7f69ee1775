# Installs the messaging library for worker programs built outside this tree:
#
#   <prefix>/include/communicate/...     the C++ headers (queue/ and hostutil/ beside), and c_api/ for C
#   <prefix>/include/communicate/fortran the Fortran module file (communicate.mod)
#   <prefix>/include/textio/...          the text-output headers the library's headers use
#   <prefix>/lib/libcommunicate.a, libtextio.a, libcommunicate_fortran.a
#   <prefix>/lib/cmake/communicate/      the package: find_package(communicate)
#
# All of it is the install component `communicate` (cmake --install DIR --component
# communicate installs it alone).
#
# The package defines communicate::communicate (C++ and C), communicate::fortran (when
# the library was built with a Fortran compiler) and communicate::textio, and finds PVM
# again on the machine that uses it (communicate::pvm3).
include(${PROJECT_SOURCE_DIR}/cmake/cmake_package_install.cmake)

file(GLOB communicate_headers ${PROJECT_SOURCE_DIR}/communicate/*.hpp)
file(GLOB communicate_hostutil_headers ${PROJECT_SOURCE_DIR}/communicate/hostutil/*.hpp)
file(GLOB communicate_queue_headers ${PROJECT_SOURCE_DIR}/communicate/queue/*.hpp)
file(GLOB textio_headers ${PROJECT_SOURCE_DIR}/textio/*.hpp)
install(FILES ${communicate_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/communicate COMPONENT communicate)
install(FILES ${communicate_hostutil_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/communicate/hostutil COMPONENT communicate)
install(FILES ${communicate_queue_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/communicate/queue COMPONENT communicate)
install(FILES ${PROJECT_SOURCE_DIR}/communicate/c_api/communicate.h
              ${PROJECT_SOURCE_DIR}/communicate/c_api/comm_limits.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/communicate/c_api COMPONENT communicate)
install(FILES ${textio_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/textio COMPONENT communicate)

set(communicate_exported communicate textio)
if(TARGET communicate_fortran)
  list(APPEND communicate_exported communicate_fortran)
  get_target_property(communicate_module_dir communicate_fortran Fortran_MODULE_DIRECTORY)
  install(FILES ${communicate_module_dir}/communicate.mod
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/communicate/fortran COMPONENT communicate)
endif()

# The headers are C++20; whoever includes them compiles as C++20.
target_compile_features(communicate INTERFACE cxx_std_20)

# A library built with the sanitizers needs their run-time wherever it is linked.
if(FARM_SANITIZE)
  target_link_options(communicate INTERFACE $<INSTALL_INTERFACE:-fsanitize=address,undefined>)
endif()

install(TARGETS ${communicate_exported} EXPORT communicateTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT communicate)
# Where PVM was found here: the first place the package looks on the machine that uses it.
get_filename_component(COMMUNICATE_PVM_LIBRARY_DIR ${PVM_LIBRARY} DIRECTORY)
install_cmake_package(communicate communicate)
