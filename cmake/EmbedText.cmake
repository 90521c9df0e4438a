# Writes one text file as a C++ source that defines serve::OpenAPIDocument(),
# so the program carries its API's description.
#   cmake -DIN=<file> -DOUT=<file.cpp> -P EmbedText.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IN OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DIN=FILE -DOUT=FILE.cpp -P EmbedText.cmake")
endif()
file(READ "${IN}" text)
if(text MATCHES "\\)tavrine_text\"")
  message(FATAL_ERROR "${IN} holds the raw string's closing mark")
endif()
file(WRITE "${OUT}.tmp" "// Generated from ${IN} by cmake/EmbedText.cmake; do not edit.
#include \"serve/api.h\"

namespace serve {

std::string_view OpenAPIDocument() {
  static constexpr std::string_view kText = R\"tavrine_text(${text})tavrine_text\";
  return kText;
}

}  // namespace serve
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
