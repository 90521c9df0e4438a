# Writes the page's files as a C++ source that defines editor::EmbeddedAssets(),
# so the program carries its web page and stays one file.
#   cmake -DDIST=<folder of built files> -DOUT=<file.cpp> -P EmbedAssets.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT DIST OR NOT OUT)
  message(FATAL_ERROR "usage: cmake -DDIST=DIR -DOUT=FILE.cpp -P EmbedAssets.cmake")
endif()
if(NOT EXISTS "${DIST}/index.html")
  message(FATAL_ERROR "${DIST}/index.html is missing: the page was not built")
endif()

file(GLOB_RECURSE files RELATIVE "${DIST}" "${DIST}/*")
list(SORT files)
set(types_html "text/html; charset=utf-8")
set(types_js "text/javascript; charset=utf-8")
set(types_mjs "text/javascript; charset=utf-8")
set(types_css "text/css; charset=utf-8")
set(types_svg "image/svg+xml")
set(types_png "image/png")
set(types_ico "image/x-icon")
set(types_json "application/json")
set(types_txt "text/plain; charset=utf-8")
set(types_woff2 "font/woff2")

set(arrays "")
set(entries "")
set(n 0)
foreach(f IN LISTS files)
  if(f MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${f}: a file name with a quote or backslash cannot be embedded")
  endif()
  string(REGEX MATCH "[^.]*$" ext "${f}")
  string(TOLOWER "${ext}" ext)
  set(type "${types_${ext}}")
  if(type STREQUAL "")
    set(type "application/octet-stream")
  endif()
  file(READ "${DIST}/${f}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  # A line break every 32 bytes keeps the lines short.
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "const unsigned char file${n}[] = {\n${bytes}0};\n")
  string(APPEND entries "    {\"/${f}\", \"${type}\", std::string_view(reinterpret_cast<const char*>(file${n}), ${size})},\n")
  math(EXPR n "${n} + 1")
endforeach()

set(text "// Generated from the built page by cmake/EmbedAssets.cmake; do not edit.
#include \"editor/assets.h\"

namespace editor {

namespace {

${arrays}
const Asset kAssets[] = {
${entries}};

}  // namespace

std::span<const Asset> EmbeddedAssets() { return kAssets; }

}  // namespace editor
")
file(WRITE "${OUT}" "${text}")
