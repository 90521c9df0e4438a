/*
 * Splits attribute text at commas into a sorted map, trimming each piece and skipping empty ones.
 */
#include "model/attributes.h"

#include <string>

#include "util/text.h"

namespace model {

StringMap parseAttributes(std::string_view text) {
  StringMap m;
  if (text.empty()) return m;
  for (std::string_view piece : util::Split(text, ",")) {
    piece = util::TrimSpace(piece);
    if (piece.empty()) continue;
    const size_t eq = piece.find('=');
    if (eq == std::string_view::npos) {
      // A bare word becomes a key with an empty value.
      m[std::string(piece)] = "";
    } else {
      // Only the first "=" splits, so "a=b=c" maps a to "b=c"; a repeated key keeps its last
      // value.
      m[std::string(piece.substr(0, eq))] = std::string(piece.substr(eq + 1));
    }
  }
  return m;
}

}  // namespace model
