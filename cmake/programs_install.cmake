# Installs what a user runs, beside the library (communicate_install.cmake):
#
#   <prefix>/bin/master                 the master program
#   <prefix>/bin/evalfarm-vm            runs a command in a private one-host virtual machine
#   <prefix>/libexec/evalfarm/vx        the example worker: the wrapper's default ep path
#   <prefix>/share/evalfarm/seq_d.in, seq_t.in   the sample tables (and the small ones)
#   <prefix>/share/doc/evalfarm/        README.md, tables.md (the table format), WORKERS.md
#   <prefix>/share/man/man1/master.1    the manual page, made from master --help
#   <prefix>/lib/pkgconfig/communicate.pc
set(FARM_WORKER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/evalfarm)

install(TARGETS master RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(TARGETS vx RUNTIME DESTINATION ${FARM_WORKER_DIR} COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/examples/tables/seq_d.in ${PROJECT_SOURCE_DIR}/examples/tables/seq_t.in
              ${PROJECT_SOURCE_DIR}/examples/tables/small_seq_d.in ${PROJECT_SOURCE_DIR}/examples/tables/small_seq_t.in
        DESTINATION ${CMAKE_INSTALL_DATADIR}/evalfarm COMPONENT programs)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/tables.md
              ${PROJECT_SOURCE_DIR}/communicate/WORKERS.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)

# The wrapper is scripts/with-vm; installed, it spawns from the installed workers unless
# --ep says otherwise. The prefix is the one of the install itself (cmake --install
# --prefix), so the line is written then.
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/with-vm DESTINATION ${CMAKE_INSTALL_BINDIR}
        RENAME evalfarm-vm COMPONENT programs)
install(CODE "
  set(wrapper \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/evalfarm-vm\")
  file(READ \"\${wrapper}\" text)
  string(REPLACE \"default_ep=\\\"\$PWD\\\"\" \"default_ep=\\\"\${CMAKE_INSTALL_PREFIX}/${FARM_WORKER_DIR}\\\"\" text \"\${text}\")
  string(REPLACE \"scripts/with-vm\" \"evalfarm-vm\" text \"\${text}\")
  string(REPLACE \"with-vm\" \"evalfarm-vm\" text \"\${text}\")
  file(WRITE \"\${wrapper}\" \"\${text}\")
" COMPONENT programs)

find_program(HELP2MAN help2man)
if(HELP2MAN)
  set(master_page ${CMAKE_CURRENT_BINARY_DIR}/master.1)
  add_custom_command(OUTPUT ${master_page}
    COMMAND ${HELP2MAN} --no-info --section=1 "--name=master of a PVM evaluation farm"
            --include=${PROJECT_SOURCE_DIR}/cmake/master.h2m --output=${master_page} $<TARGET_FILE:master>
    DEPENDS master ${PROJECT_SOURCE_DIR}/cmake/master.h2m VERBATIM)
  add_custom_target(master_man_page ALL DEPENDS ${master_page})
  install(FILES ${master_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
else()
  message(STATUS "help2man not found: no manual page for master (scripts/setup installs it)")
endif()

# pkg-config for C and C++ workers: the library's own flags and PVM's.
set(PC_PVM_CFLAGS "")
if(NOT PVM_INCLUDE_DIR STREQUAL "/usr/include")
  set(PC_PVM_CFLAGS " -I${PVM_INCLUDE_DIR}")
endif()
set(PC_PVM_LIBS "${PVM_LIBRARY}")
set(PC_SANITIZE "")
if(FARM_SANITIZE)
  set(PC_SANITIZE "-fsanitize=address,undefined ")
endif()
include(${PROJECT_SOURCE_DIR}/cmake/pkg_config_install.cmake)
install_pkg_config_file(communicate communicate PC_PVM_CFLAGS PC_PVM_LIBS PC_SANITIZE)
