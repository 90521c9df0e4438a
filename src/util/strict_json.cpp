/*
 * Reads typed members out of JSON objects and throws on a mismatch. The member readers go through
 * Member, which folds missing and null into a null pointer; they then return their empty value for
 * that, or check the JSON type before converting. Mismatches end in ThrowJsonShape, which builds
 * the message.
 */
#include "util/strict_json.h"

#include "util/json_read.h"

namespace util {

namespace {
using nlohmann::json;

// Int on a string member "id" gives: cannot unmarshal string into "id" of type int.
[[noreturn]] void wrongType(const json& v, std::string_view key, const char* want) {
  ThrowJsonShape(v, "\"" + std::string(key) + "\" of type " + want);
}
}  // namespace

void ThrowJsonShape(const json& v, std::string_view what) {
  throw JsonShapeError{std::string("cannot unmarshal ") + v.type_name() + " into " + std::string(what)};
}

const json* StrictJson::Member(const json& obj, std::string_view key) const {
  const json* v = nullptr;
  if (match_ == Match::IgnoreCase) {
    v = FindMemberCI(obj, key);
  } else if (auto it = obj.find(key); it != obj.end()) {
    v = &*it;
  }
  return v == nullptr || v->is_null() ? nullptr : v;
}

std::string StrictJson::String(const json& obj, std::string_view key) const {
  const json* v = Member(obj, key);
  if (v == nullptr) return "";
  if (!v->is_string()) wrongType(*v, key, "string");
  return v->get<std::string>();
}

bool StrictJson::Bool(const json& obj, std::string_view key) const {
  const json* v = Member(obj, key);
  if (v == nullptr) return false;
  if (!v->is_boolean()) wrongType(*v, key, "bool");
  return v->get<bool>();
}

int64_t StrictJson::ToInt(const json& v, std::string_view what) {
  // The parser stores non-negative integers as unsigned, so one above INT64_MAX, such as
  // 9223372036854775808, must be refused before the conversion changes its value. 1.0 is stored as
  // a float and refused too.
  if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX)) {
    return v.get<int64_t>();
  }
  wrongType(v, what, "int");
}

int64_t StrictJson::Int(const json& obj, std::string_view key) const {
  const json* v = Member(obj, key);
  return v == nullptr ? 0 : ToInt(*v, key);
}

double StrictJson::Number(const json& obj, std::string_view key) const {
  const json* v = Member(obj, key);
  if (v == nullptr) return 0;
  // Integers pass as well, so 3 reads as 3.0.
  if (!v->is_number()) wrongType(*v, key, "number");
  return v->get<double>();
}

const json* StrictJson::Object(const json& obj, std::string_view key) const {
  const json* v = Member(obj, key);
  // Null means absent here, so callers must test the pointer before use.
  if (v != nullptr && !v->is_object()) wrongType(*v, key, "object");
  return v;
}

const json* StrictJson::Array(const json& obj, std::string_view key) const {
  const json* v = Member(obj, key);
  if (v != nullptr && !v->is_array()) wrongType(*v, key, "array");
  return v;
}

}  // namespace util
