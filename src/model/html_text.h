#pragma once

#include <string>
#include <string_view>

namespace model {

// Markup removed, character references decoded, white space trimmed.
std::string cleanHTML(std::string_view text);
// Decodes HTML5 named, decimal and hexadecimal character references.
std::string UnescapeHTML(std::string_view text);

}  // namespace model
