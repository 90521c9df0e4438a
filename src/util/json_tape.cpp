#include "util/json_tape.h"

namespace util {

std::optional<simdjson::dom::element> JsonTape::Parse(std::string_view text) {
  const std::optional<std::string> repaired = RepairLoneSurrogates(text);
  if (repaired) text = *repaired;
  // simdjson counts the outermost value as a level of its own.
  if (parser_.allocate(text.size(), kMaxJsonDepth + 1) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::element root;
  if (parser_.parse(text.data(), text.size(), true).get(root) != simdjson::SUCCESS) return std::nullopt;
  return root;
}

}  // namespace util
