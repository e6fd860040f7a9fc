# cmake --install on Linux and other POSIX systems: the program, its manual page and the mailbox's rules, in the usual places under the prefix.
include(GNUInstallDirs)
install(TARGETS cabinet2mbox RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/cabinet2mbox.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/mailbox.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
