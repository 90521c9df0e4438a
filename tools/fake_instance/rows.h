#pragma once

// How the fake instance holds and answers table rows: a row is a JSON object
// whose fields are bare strings (value and display value alike) or
// {"value","display_value"} objects.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

namespace fake {

// A row field as a stored value and a display value; a bare string stands for both.
std::pair<std::string, std::string> FieldOf(const nlohmann::json& row, const std::string& name);

// What a reference to each record shows, by sys_id: its name (or label).
using ReferenceDisplays = std::unordered_map<std::string, std::string>;
ReferenceDisplays IndexReferenceDisplays(const std::map<std::string, nlohmann::json>& tables);

// A row as the Table API answers it: stored values, or with "display_all"
// every field as {"value","display_value"}. With `references`, a bare field
// that holds the sys_id of a known record shows that record, as a reference
// does (for written rows, whose fields are stored as bare text).
nlohmann::json RenderRow(const nlohmann::json& row, bool displayAll, const ReferenceDisplays* references = nullptr);

// Filters rows by an encoded query ("a=b^ORc=d", "sys_idINx,y", "^ORDERBYorder").
nlohmann::json ApplyEncodedQuery(const nlohmann::json& rows, const std::string& query);

}  // namespace fake
