#pragma once

#include <span>
#include <string_view>

namespace editor {

// One file of the page, served at `path` ("/index.html", "/assets/...").
struct Asset {
  std::string_view path;
  std::string_view contentType;
  std::string_view body;
};

// The page's files, built from web/ and compiled into the program.
std::span<const Asset> EmbeddedAssets();

}  // namespace editor
