#pragma once

// The character reference decoder on its own, reachable for tests.

#include <string>
#include <string_view>

namespace model::detail {

// Decodes HTML5 named, decimal and hexadecimal character references.
std::string unescapeHTML(std::string_view text);

}  // namespace model::detail
