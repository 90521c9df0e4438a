#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace util {

// The deepest nesting accepted in JSON read from outside. nlohmann-json copies
// and writes values recursively, so deeper input could exhaust the stack.
constexpr size_t kMaxJsonDepth = 1000;

// Parses JSON text, rejecting input nested deeper than kMaxJsonDepth. A lone
// surrogate escape in a string reads as U+FFFD (see RepairLoneSurrogates).
Result<nlohmann::json> ParseJson(std::string_view text);

// The message of a nlohmann-json exception without its "[json.exception...] "
// tag and without the text it last read: a parse error names the position
// only, so a broken answer never ends up quoted whole in a message.
std::string JsonExceptionMessage(const std::exception& e);

// A copy of `text` in which every "\uXXXX" escape of a lone UTF-16 surrogate
// inside a JSON string is replaced by "\ufffd" (same length, so positions
// stay), or nothing when there is none. The JSON reader rejects such escapes,
// which would fail a whole answer for one damaged character.
std::optional<std::string> RepairLoneSurrogates(std::string_view text);

}  // namespace util

namespace util {

// The member named `key`, matched exactly or else without regard to letter
// case; nullptr when absent.
const nlohmann::json* FindMemberCI(const nlohmann::json& obj, std::string_view key);

// Whether the member name `name` matches `key` without regard to letter case,
// as FindMemberCI matches them.
bool NameEqualsIgnoringCase(std::string_view name, std::string_view key);

}  // namespace util
