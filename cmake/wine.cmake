# Running the Windows build's tests under Wine: the prefix, and the ctest fixture that keeps its server up.
set(wine_emulator_words "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(APPEND wine_emulator_words " '${word}'")
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_session.sh.in ${CMAKE_BINARY_DIR}/wine_session.sh @ONLY)
set(wine_session ${CMAKE_BINARY_DIR}/wine_session.sh)

# Boots the prefix before the build runs a test program for its list of tests.
# Quick once the prefix exists.
add_custom_target(wine_prefix COMMAND bash ${wine_session} prepare VERBATIM)

# Every test that runs a Windows program requires the fixture "wine".
add_test(NAME wine_start COMMAND bash ${wine_session} start)
add_test(NAME wine_stop COMMAND bash ${wine_session} stop)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 700)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 200)

# The properties of a test run under Wine; the end-to-end scripts skip, with
# their reason, the cases that Wine cannot show.
set(wine_test_properties FIXTURES_REQUIRED wine ENVIRONMENT CABINET2MBOX_UNDER_WINE=1)

# The bundled example is converted by the Windows program too.
if(TARGET example)
  add_dependencies(example wine_prefix)
endif()
