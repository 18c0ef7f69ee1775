# The Debian package of everything a host of the farm needs: the programs (master, the
# wrapper evalfarm-vm, the example worker), the libraries and headers for workers and
# optimisers, the Python package, the manual page, the sample tables and the docs.
#
#   cpack -G DEB     (in a build directory; scripts/package makes one for /usr)
#
# gives evalfarm_<version>_<arch>.deb. Its run-time dependencies on shared libraries
# (libpvm3, libstdc++, libssl, libxxhash ...) are read off the binaries by dpkg-shlibdeps
# (Debian package dpkg-dev); the daemon and the console come from Debian's pvm. The
# package installs under /usr, where the dynamic loader, pkg-config and Python find it
# without any setting.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME evalfarm)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "evalfarm maintainers <evalfarm@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "master of a PVM evaluation farm, its workers' library and optimisers' library")
set(CPACK_PACKAGE_DESCRIPTION
    "A master program that farms parameter vectors built from two sequence tables
out to a pool of PVM worker tasks spread over the hosts of a virtual machine and
reports every generation; evalfarm-vm, which starts a virtual machine for a
command; the library communicate for worker programs (C, C++, Fortran); and
libevalfarm for optimisers (C, Fortran, Python).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pvm, python3, coreutils (>= 8.31)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pvm-dev, python3-deap")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "iproute2")
# Python writes byte-code beside the package's modules when it imports them; without
# this the removal would leave their directory behind.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian_prerm.in ${CMAKE_CURRENT_BINARY_DIR}/debian/prerm @ONLY)
file(CHMOD ${CMAKE_CURRENT_BINARY_DIR}/debian/prerm
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
include(CPack)
