#pragma once

#include <string_view>

namespace schema {

// Natural key order, a strict total order on any text: keys are compared
// piece by piece, where a piece is a run of digits or one other character.
// Letters compare by code point; runs of digits as numbers of any length (so
// "log_2" precedes "log_10"), equal numbers with fewer leading zeros first; a
// letter sorts before other characters right after a number and after them
// (and after digits) elsewhere; a prefix comes before the longer key.
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace schema
