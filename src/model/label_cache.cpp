#include "model/label_cache.h"

#include <nlohmann/json.hpp>

#include "util/json_read.h"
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
  return pill;
}

}  // namespace

util::Result<std::vector<DataPill>> ParseLabelCache(std::string_view text) {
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
