#include "model/label_cache.h"

#include <nlohmann/json.hpp>

#include "util/json_read.h"
#include "util/text.h"

namespace model {

namespace {

using nlohmann::json;

struct ShapeError {
  std::string message;
};

[[noreturn]] void wrongType(const json& v, std::string_view key, const char* want) {
  throw ShapeError{std::string("cannot unmarshal ") + v.type_name() + " into \"" +
                   std::string(key) + "\" of type " + want};
}

const json* get(const json& obj, std::string_view key) {
  const json* v = util::FindMemberCI(obj, key);
  return v == nullptr || v->is_null() ? nullptr : v;
}

void str(const json& obj, std::string_view key, std::string& out) {
  if (const json* v = get(obj, key)) {
    if (!v->is_string()) wrongType(*v, key, "string");
    out = v->get<std::string>();
  }
}

void boolean(const json& obj, std::string_view key, bool& out) {
  if (const json* v = get(obj, key)) {
    if (!v->is_boolean()) wrongType(*v, key, "bool");
    out = v->get<bool>();
  }
}

void number(const json& obj, std::string_view key, double& out) {
  if (const json* v = get(obj, key)) {
    if (!v->is_number()) wrongType(*v, key, "number");
    out = v->get<double>();
  }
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
  str(c, "label", ch.Label);
  str(c, "value", ch.Value);
  number(c, "order", ch.Order);
  str(c, "image", ch.Image);
  boolean(c, "missing", ch.Missing);
  boolean(c, "reference", ch.IsRef);
  boolean(c, "selected", ch.Selected);
  str(c, "rawLabel", ch.RawLabel);
  if (const json* p = get(c, "parameters")) ch.Parameters = stringMap(*p, "parameters");
  bool used = false;
  boolean(c, "used", used);  // checked for its type, then dropped
  return ch;
}

DataPill readPill(const json& p) {
  DataPill pill;
  if (!p.is_null() && !p.is_object()) wrongType(p, "pill", "object");
  if (p.is_object()) {
    str(p, "name", pill.Name);
    str(p, "label", pill.Label);
    str(p, "type", pill.Type);
    str(p, "base_type", pill.BaseType);
    str(p, "reference", pill.Reference);
    str(p, "reference_display", pill.RefDisplay);
    str(p, "parent_table_name", pill.ParentTable);
    str(p, "column_name", pill.ColumnName);
    if (const json* choices = get(p, "choices")) {
      if (!choices->is_array()) wrongType(*choices, "choices", "array");
      for (const auto& c : *choices) pill.Choices.push_back(readChoice(c));
    }
    if (const json* used = get(p, "usedInstances")) {
      if (!used->is_object()) wrongType(*used, "usedInstances", "object");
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
    if (const json* attrs = get(p, "attributes")) pill.Attributes = stringMap(*attrs, "attributes");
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
  } catch (const ShapeError& e) {
    return util::Error(e.message);
  }
  return pills;
}

}  // namespace model
