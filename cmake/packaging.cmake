# The Windows archive: cabinet2mbox.exe and the text for its users at the top of a ZIP file, so that Explorer's
# "Extract All", which proposes a folder named after the ZIP, gives one folder that holds them.
install(TARGETS cabinet2mbox RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/readme.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME cabinet2mbox)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME cabinet2mbox-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts a mail cabinet's text export into a UNIX From mailbox")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
include(CPack)
