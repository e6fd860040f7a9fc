# project_warnings: the warning set every target of the project builds with.
add_library(project_warnings INTERFACE)
target_compile_options(project_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wswitch -Wshadow -Wconversion -Wsign-conversion
  $<$<BOOL:${CABINET2MBOX_WERROR}>:-Werror>)
