# project_sanitizers: AddressSanitizer and UndefinedBehaviorSanitizer when CABINET2MBOX_SANITIZE is on.
add_library(project_sanitizers INTERFACE)
if(CABINET2MBOX_SANITIZE)
  set(sanitizer_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(project_sanitizers INTERFACE ${sanitizer_flags})
  target_link_options(project_sanitizers INTERFACE ${sanitizer_flags})
endif()
