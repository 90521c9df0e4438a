#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "util/error.h"

namespace util {

// The deepest nesting accepted in JSON read from outside. nlohmann-json copies
// and writes values recursively, so deeper input could exhaust the stack.
constexpr size_t kMaxJsonDepth = 1000;

// Parses JSON text, rejecting input nested deeper than kMaxJsonDepth.
Result<nlohmann::json> ParseJson(std::string_view text);

// The message of a nlohmann-json exception without its "[json.exception...] " tag.
std::string JsonExceptionMessage(const std::exception& e);

}  // namespace util

namespace util {

// The member named `key`, matched exactly or else without regard to letter
// case; nullptr when absent.
const nlohmann::json* FindMemberCI(const nlohmann::json& obj, std::string_view key);

}  // namespace util
