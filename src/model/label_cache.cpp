#include "model/label_cache.h"
#include "model/label_cache_detail.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>

#include "util/json_read.h"
#include "util/json_tape.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace model {

namespace {

using nlohmann::json;

// Label cache members match without regard to letter case.
constexpr util::StrictJson kFields(util::StrictJson::Match::IgnoreCase);

[[noreturn]] void wrongType(const json& v, std::string_view key, const char* want) {
  util::ThrowJsonShape(v, "\"" + std::string(key) + "\" of type " + want);
}

StringMap stringMap(const json& v, std::string_view key) {
  if (!v.is_object()) wrongType(v, key, "object");
  StringMap m;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->is_null()) {
      m[it.key()] = "";
      continue;
    }
    if (!it->is_string()) wrongType(*it, key, "string");
    m[it.key()] = it->get<std::string>();
  }
  return m;
}

Choice readChoice(const json& c) {
  Choice ch;
  if (c.is_null()) return ch;
  if (!c.is_object()) wrongType(c, "choices", "object");
  ch.Label = kFields.String(c, "label");
  ch.Value = kFields.String(c, "value");
  ch.Order = kFields.Number(c, "order");
  ch.Image = kFields.String(c, "image");
  ch.Missing = kFields.Bool(c, "missing");
  ch.IsRef = kFields.Bool(c, "reference");
  ch.Selected = kFields.Bool(c, "selected");
  ch.RawLabel = kFields.String(c, "rawLabel");
  if (const json* p = kFields.Member(c, "parameters")) ch.Parameters = stringMap(*p, "parameters");
  (void)kFields.Bool(c, "used");  // checked for its type, then dropped
  return ch;
}

void finishPill(DataPill& pill);

DataPill readPill(const json& p) {
  DataPill pill;
  if (!p.is_null() && !p.is_object()) wrongType(p, "pill", "object");
  if (p.is_object()) {
    pill.Name = kFields.String(p, "name");
    pill.Label = kFields.String(p, "label");
    pill.Type = kFields.String(p, "type");
    pill.BaseType = kFields.String(p, "base_type");
    pill.Reference = kFields.String(p, "reference");
    pill.RefDisplay = kFields.String(p, "reference_display");
    pill.ParentTable = kFields.String(p, "parent_table_name");
    pill.ColumnName = kFields.String(p, "column_name");
    if (const json* choices = kFields.Array(p, "choices")) {
      for (const auto& c : *choices) pill.Choices.push_back(readChoice(c));
    }
    if (const json* used = kFields.Object(p, "usedInstances")) {
      for (auto it = used->begin(); it != used->end(); ++it) {
        std::vector<std::string> names;
        if (!it->is_null()) {
          if (!it->is_array()) wrongType(*it, "usedInstances", "array");
          for (const auto& n : *it) {
            if (n.is_null()) {
              names.emplace_back();
              continue;
            }
            if (!n.is_string()) wrongType(n, "usedInstances", "string");
            names.push_back(n.get<std::string>());
          }
        }
        pill.UsedBy[it.key()] = std::move(names);
      }
    }
    if (const json* attrs = kFields.Member(p, "attributes")) pill.Attributes = stringMap(*attrs, "attributes");
  }
  finishPill(pill);
  return pill;
}

// What a pill's name, type and attributes say about it.
void finishPill(DataPill& pill) {
  auto attr = [&](const char* k) -> std::string {
    auto it = pill.Attributes.find(k);
    return it == pill.Attributes.end() ? "" : it->second;
  };
  pill.IsErrorOutput = util::EndsWith(pill.Name, ".__action_status__") ||
                       util::EndsWith(pill.Name, ".__dont_treat_as_error__");
  pill.VisibleInUI = attr("visible_in_ui") != "false";
  pill.IsDynamic = pill.Type == "dynamic_object" || attr("dynamic") == "true";
  if (!pill.Attributes.empty()) {
    pill.CatalogType = attr("catalogType");
    pill.CatalogLabel = attr("catalogTypeLabel");
    if (util::StartsWith(pill.Type, "array.")) {
      pill.ArrayChild = ArrayChildMeta{attr("child_label"), attr("child_name"), attr("child_type"),
                                       attr("child_type_label"), attr("child_uiUniqueId")};
    }
  }
}

// The same reading from simdjson's tape. Where the nlohmann reader would
// fail, it throws SlowPath, and the text is read again by that reader.
struct SlowPath {};

using Element = simdjson::dom::element;

std::string tapeString(const std::optional<Element>& v) {
  if (!v) return "";
  if (!v->is_string()) throw SlowPath{};
  return std::string(util::TapeString(*v));
}
bool tapeBool(const std::optional<Element>& v) {
  if (!v) return false;
  if (!v->is_bool()) throw SlowPath{};
  return v->get_bool().value_unsafe();
}
double tapeNumber(const std::optional<Element>& v) {
  if (!v) return 0;
  if (!v->is_number()) throw SlowPath{};
  return v->get_double().value_unsafe();
}

StringMap tapeStringMap(Element v) {
  if (!v.is_object()) throw SlowPath{};
  StringMap m;
  for (auto [name, value] : util::TapeObject(v)) {
    if (value.is_null()) {
      m[std::string(name)] = "";
    } else if (value.is_string()) {
      m[std::string(name)] = util::TapeString(value);
    } else {
      throw SlowPath{};
    }
  }
  return m;
}

constexpr std::array<std::string_view, 10> kChoiceKeys = {
    "label", "value", "order", "image", "missing", "reference", "selected", "rawLabel", "parameters", "used"};

Choice tapeChoice(Element c) {
  Choice ch;
  if (c.is_null()) return ch;
  if (!c.is_object()) throw SlowPath{};
  const util::TapeMembers m(util::TapeObject(c), kChoiceKeys);
  ch.Label = tapeString(m.Get(0));
  ch.Value = tapeString(m.Get(1));
  ch.Order = tapeNumber(m.Get(2));
  ch.Image = tapeString(m.Get(3));
  ch.Missing = tapeBool(m.Get(4));
  ch.IsRef = tapeBool(m.Get(5));
  ch.Selected = tapeBool(m.Get(6));
  ch.RawLabel = tapeString(m.Get(7));
  if (auto p = m.Get(8)) ch.Parameters = tapeStringMap(*p);
  (void)tapeBool(m.Get(9));
  return ch;
}

constexpr std::array<std::string_view, 11> kPillKeys = {
    "name",     "label",       "type",    "base_type",     "reference", "reference_display",
    "parent_table_name", "column_name", "choices", "usedInstances", "attributes"};

DataPill tapePill(Element p) {
  DataPill pill;
  if (!p.is_null() && !p.is_object()) throw SlowPath{};
  if (p.is_object()) {
    const util::TapeMembers m(util::TapeObject(p), kPillKeys);
    pill.Name = tapeString(m.Get(0));
    pill.Label = tapeString(m.Get(1));
    pill.Type = tapeString(m.Get(2));
    pill.BaseType = tapeString(m.Get(3));
    pill.Reference = tapeString(m.Get(4));
    pill.RefDisplay = tapeString(m.Get(5));
    pill.ParentTable = tapeString(m.Get(6));
    pill.ColumnName = tapeString(m.Get(7));
    if (auto choices = m.Get(8)) {
      if (!choices->is_array()) throw SlowPath{};
      for (Element c : util::TapeArray(*choices)) pill.Choices.push_back(tapeChoice(c));
    }
    if (auto used = m.Get(9)) {
      if (!used->is_object()) throw SlowPath{};
      for (auto [step, list] : util::TapeObject(*used)) {
        std::vector<std::string> names;
        if (!list.is_null()) {
          if (!list.is_array()) throw SlowPath{};
          for (Element n : util::TapeArray(list)) {
            if (n.is_null()) {
              names.emplace_back();
            } else if (n.is_string()) {
              names.emplace_back(util::TapeString(n));
            } else {
              throw SlowPath{};
            }
          }
        }
        pill.UsedBy[std::string(step)] = std::move(names);
      }
    }
    if (auto attrs = m.Get(10)) pill.Attributes = tapeStringMap(*attrs);
  }
  finishPill(pill);
  return pill;
}

// Nothing when the nlohmann reader must read the text.
std::optional<std::vector<DataPill>> readTape(std::string_view text) {
  util::JsonTape tape;
  const auto root = tape.Parse(text);
  if (!root || !(root->is_null() || root->is_array())) return std::nullopt;
  std::vector<DataPill> pills;
  if (root->is_null()) return pills;
  try {
    const simdjson::dom::array list = util::TapeArray(*root);
    pills.reserve(list.size());
    for (Element p : list) pills.push_back(tapePill(p));
  } catch (const SlowPath&) {
    return std::nullopt;
  }
  return pills;
}

}  // namespace

util::Result<std::vector<DataPill>> ParseLabelCache(std::string_view text) {
  if (text.empty()) return std::vector<DataPill>{};
  if (auto fast = readTape(text)) return std::move(*fast);
  return detail::parseLabelCacheDocument(text);
}

util::Result<std::vector<DataPill>> detail::parseLabelCacheDocument(std::string_view text) {
  std::vector<DataPill> pills;
  if (text.empty()) return pills;
  auto doc = util::ParseJson(text);
  if (!doc) return doc.error();
  if (doc->is_null()) return pills;
  if (!doc->is_array()) {
    return util::Error(std::string("cannot unmarshal ") + doc->type_name() + " into label cache");
  }
  try {
    pills.reserve(doc->size());
    for (const auto& p : *doc) pills.push_back(readPill(p));
  } catch (const util::JsonShapeError& e) {
    return util::Error(e.message);
  }
  return pills;
}

}  // namespace model
