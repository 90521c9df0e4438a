#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace util {

// One member of a JSON object read without building a document: its JSON kind
// and, for strings and numbers, its text (numbers exactly as written).
struct FlatValue {
  enum class Kind { String, Number, Bool, Null, Object, Array } kind = Kind::Null;
  std::string text;
};

// The top-level members of a JSON object; nothing when `text` is not exactly
// one JSON object. A later member of the same name replaces an earlier one.
std::optional<std::map<std::string, FlatValue>> ParseFlatObject(std::string_view text);

// The member named `key`, matched exactly or else without regard to letter case.
const FlatValue* FindFlatMember(const std::map<std::string, FlatValue>& obj, std::string_view key);

}  // namespace util
