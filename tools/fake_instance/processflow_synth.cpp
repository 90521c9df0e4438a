#include "processflow_synth.h"

#include <cctype>
#include <set>

#include "codec.h"
#include "rows.h"

namespace fake {

namespace {

std::string stringMember(const nlohmann::json& o, const char* name) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
}
bool boolMember(const nlohmann::json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// A value entry of the stored form as a processflow input.
nlohmann::json toInput(const nlohmann::json& e) {
  const nlohmann::json p =
      e.contains("parameter") && e["parameter"].is_object() ? e["parameter"] : nlohmann::json::object();
  std::string display = stringMember(e, "displayValue");
  if (display.empty()) display = stringMember(e, "displayField");
  nlohmann::json in = {
      {"name", stringMember(e, "name")},
      {"value", stringMember(e, "value")},
      {"displayValue", display},
      {"scriptActive", boolMember(e, "scriptActive")},
      {"label", stringMember(p, "label")},
      {"internalType", stringMember(p, "type")},
      {"mandatory", boolMember(p, "mandatory")},
      {"order", p.contains("order") && p["order"].is_number() ? p["order"].get<int>() : 0},
      {"parameter",
       {{"label", stringMember(p, "label")},
        {"name", stringMember(p, "name")},
        {"type", stringMember(p, "type")},
        {"type_label", stringMember(p, "typeLabel")},
        {"mandatory", boolMember(p, "mandatory")},
        {"reference", stringMember(p, "reference")}}},
  };
  if (e.contains("script")) in["script"] = e["script"];
  return in;
}

void flatten(const nlohmann::json& entries, nlohmann::json& out) {
  if (!entries.is_array()) return;
  for (const auto& e : entries) {
    if (!e.is_object()) continue;
    out.push_back(toInput(e));
    if (e.contains("children")) flatten(e["children"], out);
  }
}

const nlohmann::json& rowsOf(const std::map<std::string, nlohmann::json>& tables, const std::string& table) {
  static const nlohmann::json kNone = nlohmann::json::array();
  auto it = tables.find(table);
  return it == tables.end() ? kNone : it->second;
}

std::vector<const nlohmann::json*> rowsOfFlow(const nlohmann::json& rows, const std::set<std::string>& ids) {
  std::vector<const nlohmann::json*> out;
  for (const auto& r : rows) {
    if (ids.count(FieldOf(r, "flow").first) > 0) out.push_back(&r);
  }
  return out;
}

nlohmann::json instances(const nlohmann::json& rows, const std::set<std::string>& ids,
                         std::initializer_list<const char*> valueFields, const char* nameReference) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto* r : rowsOfFlow(rows, ids)) {
    nlohmann::json inputs = nlohmann::json::array();
    for (const char* f : valueFields) {
      inputs = DecodeStoredInputs(FieldOf(*r, f).first);
      if (!inputs.empty()) break;
    }
    std::string name = FieldOf(*r, "name").first;
    if (name.empty()) name = FieldOf(*r, nameReference).second;
    out.push_back({{"id", FieldOf(*r, "sys_id").first},
                   {"uiUniqueIdentifier", FieldOf(*r, "ui_id").first},
                   {"name", name},
                   {"order", FieldOf(*r, "order").first},
                   {"inputs", inputs}});
  }
  return out;
}

std::vector<int> numbersIn(const std::string& s) {
  std::vector<int> out;
  for (size_t i = 0; i < s.size();) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
      ++i;
      continue;
    }
    int n = 0;
    for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) n = n * 10 + (s[i] - '0');
    out.push_back(n);
  }
  return out;
}

}  // namespace

nlohmann::json DecodeStoredInputs(const std::string& stored) {
  nlohmann::json out = nlohmann::json::array();
  if (stored.empty()) return out;
  const auto text = Gunzip(DecodeBase64(stored));
  if (!text) return out;
  const auto doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_array()) flatten(doc, out);
  if (doc.is_object() && doc.contains("inputs")) flatten(doc["inputs"], out);
  return out;
}

std::optional<nlohmann::json> SynthesizeProcessFlow(const std::map<std::string, nlohmann::json>& tables,
                                                    const std::string& flowSysID) {
  const nlohmann::json* flow = nullptr;
  for (const auto& r : rowsOf(tables, "sys_hub_flow")) {
    if (FieldOf(r, "sys_id").first == flowSysID) flow = &r;
  }
  if (flow == nullptr) return std::nullopt;
  std::set<std::string> ids = {flowSysID};
  for (const char* f : {"latest_snapshot", "master_snapshot"}) {
    if (const std::string s = FieldOf(*flow, f).first; !s.empty()) ids.insert(s);
  }

  nlohmann::json triggers = nlohmann::json::array();
  for (const auto* r : rowsOfFlow(rowsOf(tables, "sys_hub_trigger_instance"), ids)) {
    const auto [table, tableDisplay] = FieldOf(*r, "table");
    triggers.push_back({{"id", FieldOf(*r, "sys_id").first},
                        {"name", FieldOf(*r, "name").first},
                        {"type", FieldOf(*r, "trigger_type").first},
                        {"triggerType", ""},
                        {"triggerDefinitionId", FieldOf(*r, "trigger_definition").first},
                        {"flowSysId", flowSysID},
                        {"comment", FieldOf(*r, "comment").first},
                        {"inputs",
                         {{{"name", "table"}, {"value", table}, {"displayValue", tableDisplay}},
                          {{"name", "condition"}, {"value", FieldOf(*r, "conditions").first}}}}});
  }

  nlohmann::json stages = nlohmann::json::object();
  for (const auto* r : rowsOfFlow(rowsOf(tables, "sys_hub_flow_stage"), ids)) {
    const std::string id = FieldOf(*r, "sys_id").first, value = FieldOf(*r, "value").first;
    const auto order = numbersIn(FieldOf(*r, "order").first);
    stages[value.empty() ? id : value] = {{"id", id},
                                          {"stageId", id},
                                          {"label", FieldOf(*r, "label").first},
                                          {"value", value},
                                          {"order", order.empty() ? 0 : order.front()},
                                          {"componentIndexes", numbersIn(FieldOf(*r, "component_indexes").first)},
                                          {"alwaysShow", FieldOf(*r, "always_show").first == "true"}};
  }

  nlohmann::json data = {
      {"id", flowSysID},
      {"name", FieldOf(*flow, "name").first},
      {"actionInstances",
       instances(rowsOf(tables, "sys_hub_action_instance_v2"), ids, {"values", "action_inputs"}, "action_type")},
      {"flowLogicInstances",
       instances(rowsOf(tables, "sys_hub_flow_logic_instance_v2"), ids, {"values"}, "logic_definition")},
      {"subFlowInstances",
       instances(rowsOf(tables, "sys_hub_sub_flow_instance_v2"), ids, {"subflow_inputs"}, "subflow")},
      {"triggerInstances", triggers},
      {"stages", stages},
  };
  return nlohmann::json{{"result", {{"data", data}}}};
}

}  // namespace fake
