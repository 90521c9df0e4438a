# Warning and sanitizer settings as interface targets that every project target links.
add_library(tavrine_warnings INTERFACE)
target_compile_options(tavrine_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict for plain std::string concatenation at -O2 and above
# (a known false positive, GCC bug 105329); it would fail -Werror builds.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(tavrine_warnings INTERFACE -Wno-restrict)
endif()
if(TAVRINE_WERROR)
  target_compile_options(tavrine_warnings INTERFACE -Werror)
endif()

add_library(tavrine_sanitizers INTERFACE)
if(TAVRINE_SANITIZE)
  target_compile_options(tavrine_sanitizers INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(tavrine_sanitizers INTERFACE -fsanitize=address,undefined)
endif()
