# Installs lib/pkgconfig/NAME.pc, made from cmake/NAME.pc.in at install time so that its
# prefix is the one installed into (--prefix, DESTDIR). Besides the install directories
# and PROJECT_VERSION, the template may use the variables whose names follow COMPONENT in
# the call, with the values they have where it is made, and PC_RPATH: the linker flag
# that writes the library directory into a program's RUNPATH, empty when the directory is
# one the dynamic loader searches by itself (/usr/lib and the like, where a distribution
# package puts it), so that a program linked with the file's flags runs without
# LD_LIBRARY_PATH wherever the library was installed.
function(install_pkg_config_file name component)
  set(template_values "")
  foreach(variable IN LISTS ARGN)
    string(APPEND template_values "  set(${variable} \"${${variable}}\")\n")
  endforeach()
  install(CODE "
  set(CMAKE_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(CMAKE_INSTALL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(CMAKE_INSTALL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(PC_RPATH \"\")
  if(NOT \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}\" MATCHES \"^/(usr/)?lib(64|32|/[^/]+-linux-gnu[^/]*)?/?\$\")
    set(PC_RPATH \" -Wl,-rpath,\\\${libdir}\")
  endif()
${template_values}
  configure_file(\"${PROJECT_SOURCE_DIR}/cmake/${name}.pc.in\"
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/${name}.pc\" @ONLY)
" COMPONENT ${component})
endfunction()
