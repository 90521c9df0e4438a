#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>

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

}  // namespace render
