#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace util {

// Thrown by the strict readers below; decoders catch it at their boundary and
// return it as an error value.
struct JsonShapeError {
  std::string message;
};

// Throws "cannot unmarshal <JSON type> into <what>".
[[noreturn]] void ThrowJsonShape(const nlohmann::json& v, std::string_view what);

// Typed reading of an object's members for decoders whose members have fixed
// JSON types: a member that is missing or null reads as empty, one of another
// type throws JsonShapeError. Member names match exactly, or without regard to
// letter case (an exact match preferred).
class StrictJson {
 public:
  enum class Match { Exact, IgnoreCase };
  explicit constexpr StrictJson(Match match) : match_(match) {}

  const nlohmann::json* Member(const nlohmann::json& obj, std::string_view key) const;
  std::string String(const nlohmann::json& obj, std::string_view key) const;
  bool Bool(const nlohmann::json& obj, std::string_view key) const;
  int64_t Int(const nlohmann::json& obj, std::string_view key) const;
  double Number(const nlohmann::json& obj, std::string_view key) const;
  const nlohmann::json* Object(const nlohmann::json& obj, std::string_view key) const;
  const nlohmann::json* Array(const nlohmann::json& obj, std::string_view key) const;

  // A JSON integer that fits in 64 bits; `what` names it in the error.
  static int64_t ToInt(const nlohmann::json& v, std::string_view what);

 private:
  Match match_;
};

}  // namespace util
