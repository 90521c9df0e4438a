#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/flow.h"

namespace model {

// The level separator of order texts and pill labels: "➛" (U+279B).
inline constexpr std::string_view kOrderSeparator = "\xe2\x9e\x9b";

// Comma-separated "key=value" pairs; no map (empty) for empty text.
StringMap parseAttributes(std::string_view text);
// The number after the last "➛", 0 when it is not a number.
int64_t parseOrder(std::string_view text);
// Markup removed, character references decoded, white space trimmed.
std::string cleanHTML(std::string_view text);
// Decodes HTML5 named, decimal and hexadecimal character references.
std::string UnescapeHTML(std::string_view text);
// The length of the lower-case hexadecimal UUID at the start of `text`, or 0.
size_t MatchStepID(std::string_view text);
// A text read as a decimal integer with an optional sign; 0 when it is not one.
int64_t atoiOrZero(std::string_view text);

}  // namespace model
