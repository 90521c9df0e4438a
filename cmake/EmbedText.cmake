# Writes one text file as a C++ source that defines a function returning it,
# so the program carries the text: serve::OpenAPIDocument() (the API's
# description) unless NAMESPACE, FUNCTION and INCLUDE (the header declaring
# it) name another.
#   cmake -DIN=<file> -DOUT=<file.cpp> [-DNAMESPACE=ns -DFUNCTION=Name -DINCLUDE=dir/file.h] -P EmbedText.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT IN OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DIN=FILE -DOUT=FILE.cpp -P EmbedText.cmake")
endif()
if(NOT NAMESPACE)
  set(NAMESPACE serve)
  set(FUNCTION OpenAPIDocument)
  set(INCLUDE serve/api.h)
endif()
file(READ "${IN}" text)
if(text MATCHES "\\)tavrine_text\"")
  message(FATAL_ERROR "${IN} holds the raw string's closing mark")
endif()
file(WRITE "${OUT}.tmp" "// Generated from ${IN} by cmake/EmbedText.cmake; do not edit.
#include \"${INCLUDE}\"

namespace ${NAMESPACE} {

std::string_view ${FUNCTION}() {
  static constexpr std::string_view kText = R\"tavrine_text(${text})tavrine_text\";
  return kText;
}

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
