# GoogleTest for the tests, as CABINET2MBOX_TESTS asks: the machine's installed package, or for a cross build its
# sources built with the cross compiler. Sets cabinet2mbox_build_tests.
set(googletest_source_dir /usr/src/googletest CACHE PATH "GoogleTest sources built for a cross build")
string(TOUPPER "${CABINET2MBOX_TESTS}" tests_choice)
set(cabinet2mbox_build_tests OFF)
if(NOT tests_choice STREQUAL "AUTO" AND NOT CABINET2MBOX_TESTS)
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(googletest_found FALSE)
  if(EXISTS ${googletest_source_dir}/CMakeLists.txt)
    set(googletest_found TRUE)
  endif()
  set(googletest_missing "GoogleTest sources not found in ${googletest_source_dir} (Debian: apt-get install googletest)")
else()
  find_package(GTest QUIET)
  set(googletest_found ${GTest_FOUND})
  set(googletest_missing "GoogleTest not found (Debian: apt-get install libgtest-dev)")
endif()

if(NOT googletest_found)
  if(tests_choice STREQUAL "AUTO")
    message(STATUS "Tests: not built, ${googletest_missing}; the program and the example need none")
    return()
  endif()
  message(FATAL_ERROR "The tests were asked for (CABINET2MBOX_TESTS=${CABINET2MBOX_TESTS}), but ${googletest_missing}. "
                      "Install it, or configure with -DCABINET2MBOX_TESTS=OFF to build the program alone.")
endif()
set(cabinet2mbox_build_tests ON)
message(STATUS "Tests: built")
if(NOT CMAKE_CROSSCOMPILING)
  return()
endif()

set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source_dir} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# Its headers are included like an installed package's, so the project's
# warnings are not applied to them.
foreach(gtest_target gtest gtest_main)
  get_target_property(gtest_include_dirs ${gtest_target} INTERFACE_INCLUDE_DIRECTORIES)
  set_target_properties(${gtest_target} PROPERTIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${gtest_include_dirs}")
endforeach()
