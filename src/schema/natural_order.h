#pragma once

#include <string_view>

namespace schema {

// Natural key order: letters by code point, runs of digits as numbers (so
// "log_2" precedes "log_10"), a prefix before the longer key.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace schema
