#pragma once

#include <string>
#include <string_view>

namespace util {

// The text as XML 1.0 character data, good in an element and in a quoted
// attribute alike: "&", "<", ">", '"' and "'" as entities, a line feed as
// "&#10;" (so an attribute keeps it), other control characters and bytes that
// are not UTF-8 as the visible escapes EscapeControls writes ("\x1b"), and the
// noncharacters U+FFFE and U+FFFF, which XML does not allow, as U+FFFD.
std::string XmlEscape(std::string_view s);

}  // namespace util
