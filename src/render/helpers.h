#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "render/options.h"

namespace render {

std::string orNone(std::string_view s);
std::string boolStr(bool b);
std::string yesNo(bool b);
std::string formatDate(std::string_view s);
std::string orName(std::string_view label, std::string_view name);
std::string coalesce(std::initializer_list<std::string_view> values);

// "Label:" padded to 14 characters (coloured as a label), a space and the value.
void printFieldC(std::ostream& w, std::string_view label, std::string_view value, const Options& opts);
// Words wrapped to `width` bytes; paragraphs kept, long words unbroken.
std::vector<std::string> wrapText(std::string_view text, size_t width);

// Display names of ServiceNow's internal field types.
std::string typeLabel(std::string_view t);
std::string typeDisplay(std::string_view t, std::string_view base);

// A default value as a double-quoted literal with backslash escapes.
std::string quoteValue(std::string_view s);

}  // namespace render
