#pragma once

#include <cstdint>
#include <string_view>

namespace model {

// The level separator of order texts and pill labels: "➛" (U+279B).
inline constexpr std::string_view kOrderSeparator = "\xe2\x9e\x9b";

// The number after the last "➛", 0 when it is not a number.
int64_t parseOrder(std::string_view text);

}  // namespace model
