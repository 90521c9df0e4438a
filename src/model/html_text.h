#pragma once

#include <string>
#include <string_view>

namespace model {

// Markup removed, character references decoded, white space trimmed.
std::string cleanHTML(std::string_view text);

}  // namespace model
