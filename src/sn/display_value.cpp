/*
 * Decodes one JSON field by its type, trying null, string and object in turn, and turns whatever
 * is left into an error that quotes the JSON.
 */
#include "sn/display_value.h"
#include "sn/display_value_detail.h"

#include <nlohmann/json.hpp>

#include "sn/table_query.h"
#include "util/text.h"

namespace sn {

namespace {
util::Error cannotUnmarshal(const nlohmann::json& j) {
  // The replace handler keeps dump from throwing on invalid UTF-8 while the error is being built.
  return util::Error(
      "DisplayValue: cannot unmarshal " +
      util::CutWithEllipsis(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kAPIErrorBodyLimit));
}

// A member that is missing or null stays empty; anything but a string is an error.
bool readMember(const nlohmann::json& obj, const char* key, std::string& out) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}
}  // namespace

util::Status detail::decodeDisplayValue(const nlohmann::json& j, DisplayValue& out) {
  // Null succeeds without touching the output, so whatever the caller had in it stays.
  if (j.is_null()) return {};
  if (j.is_string()) {
    out.Value = j.get<std::string>();
    out.DisplayValue = out.Value;
    return {};
  }
  if (j.is_object()) {
    // The stored value is written first: {"value":"a","display_value":5} leaves "a" in the output
    // and still fails.
    if (!readMember(j, "value", out.Value) || !readMember(j, "display_value", out.DisplayValue)) {
      return cannotUnmarshal(j);
    }
    return {};
  }
  return cannotUnmarshal(j);
}

}  // namespace sn
