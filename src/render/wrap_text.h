#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// Words wrapped to `width` bytes; paragraphs kept, long words unbroken.
std::vector<std::string> wrapText(std::string_view text, size_t width);

}  // namespace render
