# Warning and sanitizer settings as interface targets that every project target links.
add_library(tavrine_warnings INTERFACE)
target_compile_options(tavrine_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(TAVRINE_WERROR)
  target_compile_options(tavrine_warnings INTERFACE -Werror)
endif()

add_library(tavrine_sanitizers INTERFACE)
if(TAVRINE_SANITIZE)
  target_compile_options(tavrine_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tavrine_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
