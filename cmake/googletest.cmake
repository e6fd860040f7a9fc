# GoogleTest: the machine's installed package, or for a cross build its sources built with the cross compiler.
if(NOT CMAKE_CROSSCOMPILING)
  find_package(GTest REQUIRED)
  return()
endif()

set(googletest_source_dir /usr/src/googletest CACHE PATH "GoogleTest sources built for a cross build")
if(NOT EXISTS ${googletest_source_dir}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${googletest_source_dir} (Debian: googletest)")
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
