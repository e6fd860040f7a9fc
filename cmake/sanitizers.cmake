# project_sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer when CABINET2MBOX_SANITIZE is on, or in a fuzzing build.
add_library(project_sanitizers INTERFACE)
set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(CABINET2MBOX_FUZZ)
  # Everything that links the conversion library, the library included, also
  # carries the fuzzer's coverage instrumentation; the fuzzer itself links
  # libFuzzer's main (fuzz/CMakeLists.txt).
  target_compile_options(project_sanitizers INTERFACE -fsanitize=fuzzer-no-link ${sanitizer_flags})
  target_link_options(project_sanitizers INTERFACE ${sanitizer_flags})
elseif(CABINET2MBOX_SANITIZE)
  target_compile_options(project_sanitizers INTERFACE ${sanitizer_flags})
  target_link_options(project_sanitizers INTERFACE ${sanitizer_flags})
endif()
