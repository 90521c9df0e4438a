#include "util/json_tape.h"

namespace util {

std::optional<simdjson::dom::element> JsonTape::Parse(std::string_view text) {
  const std::optional<std::string> repaired = RepairLoneSurrogates(text);
  if (repaired) text = *repaired;
  // simdjson takes an array or object that holds a scalar as one level
  // deeper than an empty one, so some texts of exactly the deepest nesting
  // allowed fall to the caller's own reader; none nested deeper passes.
  if (parser_.allocate(text.size(), kMaxJsonDepth) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::element root;
  if (parser_.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
  return root;
}

}  // namespace util
