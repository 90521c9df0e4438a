#pragma once

#include <string>
#include <string_view>

namespace apply {

// The stored form of a step's values, as instance records hold them: the JSON
// text gzip-compressed (one member) and then Base64-encoded (standard
// alphabet, padded, no line breaks). The show command reads it back.
std::string EncodeStoredValues(std::string_view json);

}  // namespace apply
