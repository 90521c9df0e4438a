/*
 * Builds the processflow JSON answer for one flow out of in-memory table rows.
 * SynthesizeProcessFlow finds the flow's row, collects the ids that tie other rows to it, then
 * turns triggers, stages and step records into the answer. Step inputs arrive by one of two paths:
 * DecodeStoredInputs unpacks a field of the step's own row, or InputRecords gathers them from
 * three separate tables. The helpers hand around pointers and references into the caller's tables,
 * so those must stay unchanged until the answer is built. Stored inputs that cannot be unpacked
 * give an empty list, but a flow that is not found gives no answer at all.
 */
#include "processflow_synth.h"

#include <cctype>
#include <map>
#include <set>

#include "codec.h"
#include "real_columns.h"
#include "rows.h"

namespace fake {

namespace {

// Missing and null members both read as "". Other types come back as their JSON text, so the
// number 5 gives "5" and true gives "true".
std::string stringMember(const nlohmann::json& o, const char* name) {
  auto it = o.find(name);
  if (it == o.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : it->dump();
}
// Only a JSON true counts; the string "true" reads as false.
bool boolMember(const nlohmann::json& o, const char* name) {
  auto it = o.find(name);
  return it != o.end() && it->is_boolean() && it->get<bool>();
}

// A value entry of the stored form as a processflow input.
nlohmann::json toInput(const nlohmann::json& e) {
  // The contains() test must come first, because operator[] on a const json may not be used with a
  // missing key. The empty object lets the parameter lookups below fall through to their defaults.
  const nlohmann::json p =
      e.contains("parameter") && e["parameter"].is_object() ? e["parameter"] : nlohmann::json::object();
  // displayField is read only when displayValue is missing, null or empty.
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
  // Copied with its type unchanged and left out when absent, so a consumer can tell "no script"
  // from an empty one.
  if (e.contains("script")) in["script"] = e["script"];
  return in;
}

// Appends depth first with each parent before its children, and the nesting is lost: A with
// children B and C, followed by D, comes out as A, B, C, D. Entries that are not objects are
// skipped together with whatever they hold.
void flatten(const nlohmann::json& entries, nlohmann::json& out) {
  if (!entries.is_array()) return;
  for (const auto& e : entries) {
    if (!e.is_object()) continue;
    out.push_back(toInput(e));
    if (e.contains("children")) flatten(e["children"], out);
  }
}

// The fallback array is static because the result is a reference, which must outlive the call.
const nlohmann::json& rowsOf(const std::map<std::string, nlohmann::json>& tables, const std::string& table) {
  static const nlohmann::json kNone = nlohmann::json::array();
  auto it = tables.find(table);
  return it == tables.end() ? kNone : it->second;
}

// Keeps the order of the table and returns pointers into `rows`, so the argument must be an object
// that outlives the result, not a temporary.
std::vector<const nlohmann::json*> rowsOfFlow(const nlohmann::json& rows, const std::set<std::string>& ids) {
  std::vector<const nlohmann::json*> out;
  for (const auto& r : rows) {
    if (ids.count(FieldOf(r, "flow").first) > 0) out.push_back(&r);
  }
  return out;
}

// The element names of the variable records an input value points at
// (action, flow-logic and trigger definitions' inputs), by sys_id.
std::map<std::string, std::string> elementsByID(const std::map<std::string, nlohmann::json>& tables) {
  // Looks through every table rather than a fixed list, so a definition is found wherever it is
  // kept. If two records share a sys_id, the one from the table later in name order wins.
  std::map<std::string, std::string> out;
  for (const auto& [table, rows] : tables) {
    if (!rows.is_array()) continue;
    for (const auto& r : rows) {
      if (r.is_object() && r.contains("element")) out[FieldOf(r, "sys_id").first] = FieldOf(r, "element").first;
    }
  }
  return out;
}

// The inputs of a record whose values live in records of their own, as the
// first generation keeps them (and trigger instances in both): static values
// in sys_variable_value (document, document_key, variable, value), values
// with pills in sys_element_mapping (id, field, value), scripts in
// sys_hub_input_scripts (instance, input_name, script: {"<name>":
// {"scriptActive":true,"script":"..."}}).
class InputRecords {
 public:
  // Keeps a reference to the tables, which must outlive this object. The element index is built
  // once here, so that Of does not scan all tables again for each step.
  explicit InputRecords(const std::map<std::string, nlohmann::json>& tables)
      : tables_(tables), elements_(elementsByID(tables)) {}

  // Merges three sources into one entry per input name, in the order the names are first seen. The
  // order of the loops sets the precedence: a mapping replaces a static value of the same name,
  // and a script is added to whatever entry is there.
  nlohmann::json Of(const std::string& table, const std::string& sysID) const {
    nlohmann::json out = nlohmann::json::array();
    // Positions are kept rather than pointers, because push_back on the array may move its
    // elements. For the same reason a reference from entry() is good only until the next call to
    // it.
    std::map<std::string, size_t> at;
    auto entry = [&](const std::string& name) -> nlohmann::json& {
      auto it = at.find(name);
      if (it != at.end()) return out[it->second];
      at[name] = out.size();
      out.push_back({{"name", name}, {"value", ""}, {"displayValue", ""}, {"scriptActive", false}});
      return out.back();
    };
    for (const auto& r : rowsOf(tables_, "sys_variable_value")) {
      if (FieldOf(r, "document").first != table || FieldOf(r, "document_key").first != sysID) continue;
      const auto [variable, label] = FieldOf(r, "variable");
      auto e = elements_.find(variable);
      // The name is looked up in the loaded tables first, then among the known platform inputs,
      // and last taken from the display value of the reference. FieldOf gives a plain string as
      // its own display value, so an unresolved plain reference ends up named by its sys_id.
      std::string name = e != elements_.end() ? e->second : RealInputElement(variable);
      if (name.empty()) name = label;
      auto& in = entry(name);
      in["value"] = FieldOf(r, "value").first;
      in["displayValue"] = FieldOf(r, "value").first;
    }
    for (const auto& r : rowsOf(tables_, "sys_element_mapping")) {
      if (FieldOf(r, "id").first != sysID) continue;
      auto& in = entry(FieldOf(r, "field").first);
      in["value"] = FieldOf(r, "value").first;
      in["displayValue"] = FieldOf(r, "value").first;
    }
    for (const auto& r : rowsOf(tables_, "sys_hub_input_scripts")) {
      if (FieldOf(r, "instance").first != sysID) continue;
      const std::string name = FieldOf(r, "input_name").first;
      // With exceptions turned off, bad JSON yields a discarded value, which is not an object, so
      // the check below skips that record and the other inputs survive.
      const auto doc = nlohmann::json::parse(FieldOf(r, "script").first, nullptr, false);
      if (!doc.is_object() || !doc.contains(name) || !doc[name].is_object()) continue;
      auto& in = entry(name);
      in["scriptActive"] = true;
      in["script"] = stringMember(doc[name], "script");
    }
    return out;
  }

 private:
  // Hides the function of the same name outside the class, and differs from it by also treating a
  // table that is not an array as empty.
  static const nlohmann::json& rowsOf(const std::map<std::string, nlohmann::json>& tables, const char* table) {
    static const nlohmann::json kNone = nlohmann::json::array();
    auto it = tables.find(table);
    return it == tables.end() || !it->second.is_array() ? kNone : it->second;
  }
  const std::map<std::string, nlohmann::json>& tables_;
  std::map<std::string, std::string> elements_;
};

// The step records of one table: inputs from the stored values when the
// table keeps them in a field (`valueFields`), else from their own records.
void instances(nlohmann::json& out, const std::string& table, const nlohmann::json& rows,
               const std::set<std::string>& ids, std::initializer_list<const char*> valueFields,
               const char* nameReference, const InputRecords& records) {
  for (const auto* r : rowsOfFlow(rows, ids)) {
    nlohmann::json inputs = nlohmann::json::array();
    // The first field that yields any inputs wins. With "values" and "action_inputs", the second
    // is decoded only if the first gives an empty list.
    for (const char* f : valueFields) {
      inputs = DecodeStoredInputs(FieldOf(*r, f).first);
      if (!inputs.empty()) break;
    }
    // Tests for the lack of value fields, not for empty inputs: a step whose stored values decode
    // to nothing keeps its empty list and is not looked up in the record tables.
    if (valueFields.size() == 0) inputs = records.Of(table, FieldOf(*r, "sys_id").first);
    std::string name = FieldOf(*r, "name").first;
    // The display value is wanted here, since the plain value of a reference is the id of its
    // target.
    if (name.empty()) name = FieldOf(*r, nameReference).second;
    out.push_back({{"id", FieldOf(*r, "sys_id").first},
                   {"uiUniqueIdentifier", FieldOf(*r, "ui_id").first},
                   {"name", name},
                   {"order", FieldOf(*r, "order").first},
                   {"inputs", inputs}});
  }
}

// Every character that is not a digit separates numbers, so "0,1,12" and "[0, 1, 12]" both give 0,
// 1, 12. A minus sign is a separator too.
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

// Each stage that fails ends in the same empty array, never null. The decoded document may be a
// bare array of entries or an object that holds them under "inputs"; other shapes give nothing.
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
    // An empty snapshot id must stay out of the set: FieldOf reads a missing "flow" as "", so ""
    // in the set would claim every row that has no flow.
    if (const std::string s = FieldOf(*flow, f).first; !s.empty()) ids.insert(s);
  }

  const InputRecords records(tables);
  nlohmann::json triggers = nlohmann::json::array();
  for (const auto* r : rowsOfFlow(rowsOf(tables, "sys_hub_trigger_instance"), ids)) {
    const std::string sysID = FieldOf(*r, "sys_id").first;
    nlohmann::json inputs = records.Of("sys_hub_trigger_instance", sysID);
    // Data made before trigger inputs were records keeps them as fields.
    if (const auto [table, display] = FieldOf(*r, "table"); !table.empty()) {
      inputs.push_back({{"name", "table"}, {"value", table}, {"displayValue", display}});
    }
    if (const std::string conditions = FieldOf(*r, "conditions").first; !conditions.empty()) {
      inputs.push_back({{"name", "condition"}, {"value", conditions}});
    }
    triggers.push_back({{"id", sysID},
                        {"name", FieldOf(*r, "name").first},
                        {"type", FieldOf(*r, "trigger_type").first},
                        {"triggerType", ""},
                        {"triggerDefinitionId", FieldOf(*r, "trigger_definition").first},
                        {"flowSysId", flowSysID},
                        {"comment", FieldOf(*r, "comment").first},
                        {"inputs", inputs}});
  }

  // Starts as an explicit object so that a flow without stages answers {} rather than null.
  nlohmann::json stages = nlohmann::json::object();
  for (const auto* r : rowsOfFlow(rowsOf(tables, "sys_hub_flow_stage"), ids)) {
    const std::string id = FieldOf(*r, "sys_id").first, value = FieldOf(*r, "value").first;
    const auto order = numbersIn(FieldOf(*r, "order").first);
    // A stage without a value is keyed by its sys_id, so several such stages do not collide. Rows
    // with the same value, for instance one of the flow and one of its snapshot, leave one entry,
    // that of the later row.
    stages[value.empty() ? id : value] = {{"id", id},
                                          {"stageId", id},
                                          {"label", FieldOf(*r, "label").first},
                                          {"value", value},
                                          {"order", order.empty() ? 0 : order.front()},
                                          {"componentIndexes", numbersIn(FieldOf(*r, "component_indexes").first)},
                                          {"alwaysShow", FieldOf(*r, "always_show").first == "true"}};
  }

  // Both generations of a step table append to the same array, the `_v2` rows first. Nothing is
  // sorted here; each step carries its own "order" as text.
  nlohmann::json actions = nlohmann::json::array(), logic = nlohmann::json::array(), subflows = nlohmann::json::array();
  instances(actions, "sys_hub_action_instance_v2", rowsOf(tables, "sys_hub_action_instance_v2"), ids,
            {"values", "action_inputs"}, "action_type", records);
  instances(actions, "sys_hub_action_instance", rowsOf(tables, "sys_hub_action_instance"), ids, {}, "action_type",
            records);
  instances(logic, "sys_hub_flow_logic_instance_v2", rowsOf(tables, "sys_hub_flow_logic_instance_v2"), ids, {"values"},
            "logic_definition", records);
  instances(logic, "sys_hub_flow_logic", rowsOf(tables, "sys_hub_flow_logic"), ids, {}, "logic_definition", records);
  instances(subflows, "sys_hub_sub_flow_instance_v2", rowsOf(tables, "sys_hub_sub_flow_instance_v2"), ids,
            {"subflow_inputs"}, "subflow", records);
  instances(subflows, "sys_hub_sub_flow_instance", rowsOf(tables, "sys_hub_sub_flow_instance"), ids, {}, "subflow",
            records);
  nlohmann::json data = {
      {"id", flowSysID},
      {"name", FieldOf(*flow, "name").first},
      {"actionInstances", actions},
      {"flowLogicInstances", logic},
      {"subFlowInstances", subflows},
      {"triggerInstances", triggers},
      {"stages", stages},
  };
  // The doubled braces matter: {"data", data} alone would become a two-element array instead of an
  // object.
  return nlohmann::json{{"result", {{"data", data}}}};
}

}  // namespace fake
