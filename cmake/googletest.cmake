# GoogleTest: the machine's installed package.
find_package(GTest REQUIRED)
