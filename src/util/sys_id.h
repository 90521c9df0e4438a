#pragma once

#include <string_view>

namespace util {

// A ServiceNow record id: exactly 32 lower-case hexadecimal digits.
bool IsSysID(std::string_view s);

}  // namespace util
