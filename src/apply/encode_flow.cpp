#include "apply/encode_flow.h"

#include <cctype>
#include <map>
#include <set>

#include "apply/pill_refs.h"
#include "apply/record_tables.h"
#include "apply/stored_values.h"
#include "schema/vocabulary.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace apply {

namespace {

// What the designer sets on every flow input, output and variable.
constexpr const char* kVariableMapper =
    "element_mapping_provider=com.glide.flow_design.action.data.FlowDesignVariableMapper";
// The states every stage of the designer carries.
constexpr const char* kStageStates =
    R"({"pending":"Pending - has not started","in_progress":"In progress","skipped":"Skipped","complete":"Completed","error":"Error"})";

void add(Call& c, const char* name, const std::string& value, bool omitEmpty = true) {
  if (omitEmpty && value.empty()) return;
  c.fields.push_back({name, value});
}

// The sys_id a name resolved to; empty while names are not resolved yet.
std::string sysIDOf(const std::map<std::string, NamedRecord>& names, const std::string& key) {
  auto it = names.find(key);
  return it == names.end() ? std::string() : it->second.sysID;
}

std::string boolText(bool b) { return b ? "true" : "false"; }

// The name flows and scripts call a flow by: its name lower-cased, with "_"
// for each run of what is not a letter or digit.
std::string internalNameOf(const std::string& name) {
  std::string out;
  bool gap = false;
  for (unsigned char ch : name) {
    if (std::isalnum(ch) != 0) {
      if (gap && !out.empty()) out.push_back('_');
      out.push_back(static_cast<char>(std::tolower(ch)));
      gap = false;
    } else {
      gap = true;
    }
  }
  return out;
}

// The name of a trigger's definition: its pill prefix without the "_1".
std::string triggerNameOf(const std::string& prefix) {
  const size_t at = prefix.rfind('_');
  return at == std::string::npos ? prefix : prefix.substr(0, at);
}

// A UUID made from a record's sys_id, for the identities a record carries
// beside its sys_id (a stage's stage_id): the same on every encoding, so an
// update never changes them.
std::string uuidFrom(const std::string& sysID) {
  if (sysID.size() != 32) return sysID;
  std::string u = sysID.substr(0, 8) + "-" + sysID.substr(8, 4) + "-4" + sysID.substr(13, 3) + "-";
  static const char* kVariant = "89ab";
  u += kVariant[std::isdigit(static_cast<unsigned char>(sysID[16])) ? (sysID[16] - '0') % 4 : (sysID[16] - 'a') % 4];
  return u + sysID.substr(17, 3) + "-" + sysID.substr(20);
}

// The block a flow-logic record opens, as a sys_id made from the record's:
// the designer mints it beside the record's own (its first digits differ).
std::string blockFrom(const std::string& sysID) {
  std::string b = sysID;
  static const char* kHex = "0123456789abcdef";
  for (size_t i = 0; i < 8 && i < b.size(); ++i) {
    const char c = b[i];
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10;
    b[i] = kHex[(d + 8) % 16];
  }
  return b;
}

// The flow inputs a record trigger gives its flow, as the designer makes them.
struct TriggerFlowInput {
  const char *element, *label, *type, *attributes, *mandatory, *order;
};
constexpr TriggerFlowInput kRecordTriggerInputs[] = {
    {"current", "Record", "document_id", ",uiType=document_id", "true", "100"},
    {"table_name", "Table Name", "table_name", ",test_input_hidden=true,uiType=table_name", "false", "101"},
};

bool isRecordTriggerInput(const std::string& name) {
  for (const auto& t : kRecordTriggerInputs) {
    if (name == t.element) return true;
  }
  return false;
}

// The condition text export reads from a step's inputs: a condition's name
// or label before the condition itself.
std::string conditionOf(const schema::StepInputs* inputs) {
  if (inputs == nullptr) return "";
  for (const char* key : {"condition_name", "condition_label", "condition"}) {
    auto it = inputs->find(key);
    if (it != inputs->end() && !it->second.String.empty()) return it->second.String;
  }
  return "";
}

// The title a step is shown under, for the plan: its name and its alias.
std::string stepTitle(const PlacedStep& p, const std::string& shown) {
  if (p.step == nullptr) return shown;
  const std::string value = TypeValue(*p.step);
  std::string name = p.step->Name.empty() ? shown : p.step->Name.str();
  if (p.table == StepTable::Action || p.table == StepTable::Subflow) return util::Quote(name) + " (" + value + ")";
  if (p.type == schema::StepType::If) return util::Quote(name) + " (if " + util::Quote(value) + ")";
  return util::Quote(name);
}

class Encoder {
 public:
  Encoder(const schema::FlowDef& def, const Layout& layout, const ResolvedNames& names, IdSource& ids,
          const KnownRecords* known)
      : def_(def), layout_(layout), names_(names), ids_(ids), known_(known) {}

  util::Result<Plan> Run() {
    plan_.flowSysID = known_ != nullptr && !known_->flow.empty() ? known_->flow : ids_.NewSysID();
    plan_.flowName = def_.Name;
    policyNotes();
    buildPillScope();
    Call flow = flowRecord();
    if (auto st = triggerRecord(); !st) return st.error();
    recordTriggerInputs();
    variableRecords(def_.Inputs, kInputTable, RecordKind::Input, known_ ? &known_->inputs : nullptr);
    variableRecords(def_.Outputs, kOutputTable, RecordKind::Output, known_ ? &known_->outputs : nullptr);
    variableRecords(def_.Variables, kVariableTable, RecordKind::Variable, known_ ? &known_->variables : nullptr);
    stageRecords();
    for (const auto& p : layout_.steps) {
      if (auto st = stepRecord(p); !st) return st.error();
    }
    // A record trigger's record pill names its table, as the designer's
    // label cache does, whether or not a value uses it. An update adds it
    // only where a value uses it: a flow's cache without it is left so.
    if (isRecordTrigger() && !def_.Trigger->Table.empty()) {
      const std::string name = scope_.triggerPrefix + ".current";
      labels_.try_emplace(
          name, PillLabel{name, "Trigger - " + scope_.triggerTitle + "\xe2\x9e\x9b" + def_.Trigger->Table + " Record",
                          def_.Trigger->Table, "reference"});
    }
    // The label cache is known only once every value has been translated.
    flow.fields.push_back({"label_cache", LabelCacheJSON(labels_)});
    plan_.calls.insert(plan_.calls.begin(), std::move(flow));
    return std::move(plan_);
  }

 private:
  void policyNotes() {
    if (def_.Status == "published" || def_.Active.value_or(false)) {
      plan_.notes.push_back({NoteKind::DraftOnly,
                             "the document asks for a published or active flow; it is created as a draft and "
                             "inactive: publish and activate it in Flow Designer"});
    }
  }

  // The name the instance will show for a placed step.
  std::string shownName(const PlacedStep& p) const {
    if (p.table == StepTable::Action) {
      auto it = names_.actions.find(TypeValue(*p.step));
      return it == names_.actions.end() ? TypeValue(*p.step) : it->second.name;
    }
    if (p.table == StepTable::Subflow) {
      auto it = names_.subflows.find(TypeValue(*p.step));
      return it == names_.subflows.end() ? TypeValue(*p.step) : it->second.name;
    }
    auto it = names_.logic.find(p.definition);
    return it == names_.logic.end() ? p.definition : it->second.name;
  }

  void buildPillScope() {
    const bool isFlow = def_.Type.empty() || def_.Type == "flow";
    if (isFlow && def_.Trigger) {
      const std::string key = schema::ResolveTriggerAlias(def_.Trigger->Type);
      const auto& labels = schema::Vocab().triggerLabels;
      if (auto it = labels.find(key); it != labels.end()) scope_.triggerPrefix = it->second;
      scope_.triggerTitle = def_.Trigger->Type;
      scope_.triggerTable = def_.Trigger->Table;
    }
    for (const auto& v : def_.Variables) {
      scope_.variables.insert(v.Name);
      if (!v.Label.empty()) scope_.variableLabels.emplace(v.Label, v.Name);
    }
    for (const auto& v : def_.Inputs) {
      scope_.inputs.insert(v.Name);
      if (!v.Label.empty()) scope_.inputLabels.emplace(v.Label, v.Name);
    }
    scope_.newUIIDs = layout_.newUIIDs;
    for (const auto& p : layout_.steps) {
      PillStep ps{p.uiid, p.number, shownName(p)};
      scope_.stepsByUIID[p.uiid] = ps;
      if (p.block == Block::Step) scope_.stepsByNumber[p.number] = ps;
      if (p.step != nullptr && !p.step->ID.empty()) scope_.stepsByID[p.step->ID] = ps;
    }
  }

  Call flowRecord() {
    Call c;
    c.kind = RecordKind::Flow;
    c.table = kFlowTable;
    c.sysID = plan_.flowSysID;
    c.title = util::Quote(def_.Name);
    c.depth = 0;
    add(c, "sys_id", c.sysID);
    add(c, "name", def_.Name);
    add(c, "internal_name", internalNameOf(def_.Name));
    add(c, "type", def_.Type.empty() ? "flow" : def_.Type);
    add(c, "status", "draft");
    add(c, "active", "false");
    add(c, "description", def_.Description);
    add(c, "run_as", def_.RunAs);
    add(c, "access", def_.Access);
    add(c, "flow_priority", def_.Priority);
    add(c, "sys_scope", def_.Scope);
    add(c, "version", "2");
    return c;
  }

  bool hasTrigger() const { return def_.Trigger && (def_.Type.empty() || def_.Type == "flow"); }
  bool isRecordTrigger() const {
    return hasTrigger() && schema::Vocab().tableRequiredTriggers.count(def_.Trigger->Type) > 0;
  }

  util::Status triggerRecord() {
    if (!hasTrigger()) return {};
    const auto& t = *def_.Trigger;
    const std::string key = schema::ResolveTriggerAlias(t.Type);
    Call c = child(RecordKind::Trigger, kTriggerTable, known_ ? &known_->trigger : nullptr);
    c.title = "trigger " + util::Quote(t.Type) + (t.Table.empty() ? "" : " on " + t.Table);
    triggerSysID_ = c.sysID;
    add(c, "sys_id", c.sysID);
    add(c, "flow", plan_.flowSysID);
    // Its definition's name: pills of the trigger start with it ("Created_1").
    add(c, "name", scope_.triggerPrefix.empty() ? t.Type : triggerNameOf(scope_.triggerPrefix));
    add(c, "trigger_type", key);
    const auto& defs = schema::Vocab().triggerDefinitionIDs;
    if (auto it = defs.find(key); it != defs.end()) add(c, "trigger_definition", it->second);
    add(c, "comment", t.Comment);
    plan_.calls.push_back(std::move(c));
    // The table and condition are inputs of the trigger, each a value record.
    auto conditions = TranslatePills(t.Conditions, scope_, labels_);
    if (!conditions) return conditions.error().Wrap("trigger conditions");
    if (auto st = triggerValue("table", t.Table, "table " + util::Quote(t.Table)); !st) return st;
    return triggerValue("condition", *conditions, "condition");
  }

  util::Status triggerValue(const std::string& input, const std::string& value, const std::string& what) {
    if (value.empty()) return {};
    auto it = names_.triggerInputs.find(input);
    if (it == names_.triggerInputs.end()) {
      // Names not looked up yet (the check before any request) know no inputs.
      if (names_.triggerInputs.empty()) return {};
      return util::Error("the trigger's " + input + " has no input of the trigger's definition to be stored in");
    }
    // On an update, a trigger that keeps this input in no value record of
    // its own is left as it is; the update refuses an edit of what it holds.
    if (known_ != nullptr && it->second.record.empty()) return {};
    Call c = child(RecordKind::Value, "sys_variable_value", &it->second.record);
    c.title = "trigger " + what;
    c.depth = 2;
    add(c, "sys_id", c.sysID);
    add(c, "document", kTriggerTable);
    add(c, "document_key", triggerSysID_);
    add(c, "variable", it->second.variable);
    add(c, "order", it->second.order);
    add(c, "value", value, false);
    plan_.calls.push_back(std::move(c));
    return {};
  }

  // The inputs a record trigger gives the flow: `current`, the record, and
  // `table_name`. A document's own inputs of those names are these.
  void recordTriggerInputs() {
    if (!isRecordTrigger()) return;
    for (const auto& t : kRecordTriggerInputs) {
      const std::string* known = knownID(known_ ? &known_->inputs : nullptr, t.element);
      // On an update, a flow made without them is left so.
      if (known_ != nullptr && known == nullptr) continue;
      Call c = child(RecordKind::Input, kInputTable, known);
      c.title = util::Quote(t.element) + " (" + t.type + ")";
      add(c, "sys_id", c.sysID);
      dictionaryFields(c, kInputTable);
      add(c, "element", t.element);
      add(c, "label", t.label);
      add(c, "internal_type", t.type);
      add(c, "mandatory", t.mandatory);
      add(c, "order", t.order);
      add(c, "max_length", "200");
      add(c, "attributes", std::string(kVariableMapper) + t.attributes);
      plan_.calls.push_back(std::move(c));
    }
  }

  // What every flow input, output and variable record carries: its name
  // (one per table and flow), the flow as its model, the flow's scope, and
  // the designer's dictionary settings.
  void dictionaryFields(Call& c, const char* table) {
    add(c, "name", std::string("var__m_") + table + "_" + plan_.flowSysID);
    add(c, "model", plan_.flowSysID);
    add(c, "model_id", plan_.flowSysID);
    add(c, "model_table", kFlowTable);
    add(c, "sys_scope", def_.Scope);
    add(c, "active", "true");
    add(c, "use_reference_qualifier", "simple");
  }

  void variableRecords(const std::vector<schema::VariableDef>& list, const char* table, RecordKind kind,
                       const std::map<std::string, std::string>* known) {
    int order = 0;
    for (const auto& v : list) {
      if (kind == RecordKind::Input && isRecordTrigger() && isRecordTriggerInput(v.Name)) continue;
      ++order;
      Call c = child(kind, table, knownID(known, v.Name));
      c.title = util::Quote(v.Name) + (v.Type.empty() ? "" : " (" + v.Type + ")");
      add(c, "sys_id", c.sysID);
      dictionaryFields(c, table);
      add(c, "element", v.Name);
      add(c, "label", v.Label);
      add(c, "internal_type", v.Type);
      add(c, "mandatory", boolText(v.Mandatory));
      add(c, "order", std::to_string(order));
      add(c, "max_length", std::to_string(v.MaxLength != 0 ? v.MaxLength : defaultMaxLength(v.Type)));
      add(c, "reference", v.Reference);
      add(c, "default_value", v.Default);
      add(c, "array", boolText(v.Array));
      add(c, "help", v.Help);
      add(c, "hint", v.Hint);
      add(c, "attributes", std::string(kVariableMapper) + ",uiType=" + (v.Type.empty() ? "string" : v.Type));
      parameters_[kind][v.Name] = variableParameter(c.sysID, v, order);
      plan_.calls.push_back(std::move(c));
    }
  }

  // The length the designer gives a new variable: 65000 for text, 32 for a
  // reference, 40 otherwise.
  static int64_t defaultMaxLength(const std::string& type) {
    if (type.empty() || type == "string" || type == "json" || type == "script" || type == "html") return 65000;
    if (type == "reference") return 32;
    return 40;
  }

  static InputParameter variableParameter(const std::string& sysID, const schema::VariableDef& v, int order) {
    InputParameter p;
    p.id = sysID;
    p.name = v.Name;
    p.label = v.Label;
    p.type = v.Type.empty() ? "string" : v.Type;
    p.reference = v.Reference;
    p.defaultValue = v.Default;
    p.mandatory = v.Mandatory;
    p.order = order;
    p.maxsize = v.MaxLength != 0 ? v.MaxLength : defaultMaxLength(v.Type);
    p.attributes = std::string(kVariableMapper) + ",uiType=" + p.type;
    return p;
  }

  // A stage is kept as the designer keeps it: counted from 0, from the
  // order number of its first step on (the next stage ends it).
  void stageRecords() {
    for (size_t i = 0; i < def_.Stages.size(); ++i) {
      const auto& s = def_.Stages[i];
      int64_t first = 0;
      for (const auto& ref : s.Steps) {
        int64_t n = ref.Index;
        if (!ref.ID.empty()) {
          auto it = layout_.byID.find(ref.ID);
          n = it == layout_.byID.end() ? 0 : layout_.steps[it->second].number;
        }
        if (n > 0 && (first == 0 || n < first)) first = n;
      }
      Call c = child(RecordKind::Stage, kStageTable, knownID(known_ ? &known_->stages : nullptr, s.Value));
      c.title = util::Quote(s.Label);
      add(c, "sys_id", c.sysID);
      add(c, "flow", plan_.flowSysID);
      add(c, "label", s.Label);
      add(c, "value", s.Value);
      add(c, "order", std::to_string(i));
      add(c, "always_show", boolText(s.AlwaysShow.value_or(false)));
      add(c, "component_indexes", first == 0 ? std::string() : std::to_string(first), false);
      add(c, "stage_id", uuidFrom(c.sysID));
      add(c, "states", kStageStates);
      add(c, "type", "standard");
      plan_.calls.push_back(std::move(c));
    }
  }

  // The text a document's value is stored as; a script apart.
  util::Status entryValue(ValueEntry& e, const schema::InputValue& v) {
    if (v.IsComplex && !v.Forms->Script.empty()) {
      e.script = v.Forms->Script;
    } else if (v.IsComplex && (!v.Forms->Display.empty() || !v.Forms->Value.empty())) {
      e.value = v.Forms->Value;
      e.displayValue = v.Forms->Display;
    } else if (v.IsComplex && !v.Forms->DateType.empty()) {
      std::string date;
      util::JsonWriter d(date);
      d.BeginObject();
      d.Key("date_type");
      d.String(v.Forms->DateType);
      d.Key("duration");
      d.Int(v.Forms->Duration);
      d.Key("duration_type");
      d.String(v.Forms->DurationType);
      d.Key("schedule");
      d.String(v.Forms->Schedule);
      d.EndObject();
      d.Flush();
      e.value = e.displayValue = date;
    } else {
      auto text = TranslatePills(v.String, scope_, labels_);
      if (!text)
        return text.error().Wrap("input " + util::Quote(e.name) + " (line " + std::to_string(v.pos.line) + ")");
      e.value = e.displayValue = *text;
    }
    return {};
  }

  // The document's inputs of a step under their ServiceNow names, and for
  // an If or Else If its condition.
  util::Result<schema::StepInputs> namedInputs(const PlacedStep& p) {
    const schema::StepInputs* inputs = nullptr;
    std::string condition;
    if (p.step != nullptr) inputs = &p.step->Inputs;
    if (p.elseIf != nullptr) {
      inputs = &p.elseIf->Inputs;
      condition = p.elseIf->Condition;
    } else if (p.block == Block::Step && p.type == schema::StepType::If) {
      condition = TypeValue(*p.step);
    }
    schema::StepInputs out;
    if (inputs != nullptr) {
      for (const auto& [key, value] : *inputs) {
        out[StoredInputName(p, key)] = value;
      }
    }
    if (!condition.empty() && conditionOf(inputs) != condition) {
      // The condition's text goes where export looks for it: the name of
      // the condition when the inputs hold the condition itself.
      schema::InputValue v;
      v.String = condition;
      out[out.count("condition") > 0 ? "condition_name" : "condition"] = v;
    }
    return out;
  }

  // An action's stored values: an entry for every input of the action, in
  // its order, set or empty as the document has it; inputs the instance
  // does not list follow, each with what the document says of it.
  util::Result<std::string> actionValues(const PlacedStep& p, schema::StepInputs inputs) {
    std::vector<ValueEntry> entries;
    const std::string action = sysIDOf(names_.actions, TypeValue(*p.step));
    if (auto it = names_.actionInputs.find(action); it != names_.actionInputs.end()) {
      for (const auto& param : it->second) {
        ValueEntry e;
        e.id = param.id;
        e.name = param.name;
        e.parameter = param;
        if (auto in = inputs.find(param.name); in != inputs.end()) {
          if (auto st = entryValue(e, in->second); !st) return st.error();
          inputs.erase(in);
        }
        entries.push_back(std::move(e));
      }
    }
    for (const auto& [name, value] : inputs) {
      ValueEntry e;
      e.name = e.parameter.name = name;
      if (auto st = entryValue(e, value); !st) return st.error();
      entries.push_back(std::move(e));
    }
    if (entries.empty()) return std::string();
    return EncodeStoredValues(ActionValuesJSON(entries));
  }

  // A flow-logic step's stored values: the object of six lists. Set Flow
  // Variables lists its values under both "inputs" and "variables", as the
  // designer does, each with its variable's definition; Assign Outputs
  // under "outputsToAssign".
  util::Result<std::string> logicValues(const PlacedStep& p, const schema::StepInputs& inputs, std::string* assigned) {
    std::map<std::string, std::vector<ValueEntry>> lists;
    const bool setsVariables = p.block == Block::Step && p.type == schema::StepType::SetFlowVariables;
    const bool assignsOutputs = p.block == Block::Step && p.type == schema::StepType::AssignOutputs;
    std::vector<std::string> names;
    int order = 0;
    for (const auto& [name, value] : inputs) {
      ValueEntry e;
      e.name = name;
      const RecordKind kind = setsVariables ? RecordKind::Variable : RecordKind::Output;
      if (setsVariables || assignsOutputs) {
        auto it = parameters_[kind].find(name);
        if (it != parameters_[kind].end()) e.parameter = it->second;
      }
      if (e.parameter.name.empty()) {
        e.parameter.name = name;
        e.parameter.order = ++order;
      }
      if (auto st = entryValue(e, value); !st) return st.error();
      names.push_back(name);
      if (setsVariables) {
        lists["inputs"].push_back(e);
        lists["variables"].push_back(std::move(e));
      } else if (assignsOutputs) {
        lists["outputsToAssign"].push_back(std::move(e));
      } else {
        lists["inputs"].push_back(std::move(e));
      }
    }
    if (setsVariables || assignsOutputs) *assigned = util::Join(names, ",");
    return EncodeStoredValues(LogicValuesJSON(lists));
  }

  util::Status stepRecord(const PlacedStep& p) {
    Call c = child(RecordKind::Step, StepTableName(p.table, names_.generation));
    c.sysID = p.sysID;
    const std::string shown = shownName(p);
    c.title = stepTitle(p, shown);
    c.place = p.place;
    c.path = p.path;
    noteName(p, shown);
    auto inputs = namedInputs(p);
    if (!inputs) return inputs.error().Wrap(p.path);
    add(c, "sys_id", c.sysID);
    add(c, "flow", plan_.flowSysID);
    add(c, "ui_id", p.uiid);
    add(c, "order", p.order);
    add(c, "parent_ui_id", p.parentUIID);
    add(c, "sys_scope", def_.Scope);
    if (p.step != nullptr) add(c, "comment", p.step->Comment);
    if (names_.generation == Generation::First) return firstGenerationStep(p, std::move(c), std::move(*inputs));
    if (p.table == StepTable::Action) {
      const std::string definition = sysIDOf(names_.actions, TypeValue(*p.step));
      // Steps run the action's published snapshot, which the record names
      // beside the definition it comes from.
      auto snapshot = names_.actionSnapshots.find(definition);
      const std::string runs = snapshot == names_.actionSnapshots.end() ? definition : snapshot->second;
      add(c, "action_type", runs);
      add(c, "action_type_parent", definition);
      add(c, "compiled_snapshot", runs);
      auto values = actionValues(p, std::move(*inputs));
      if (!values) return values.error().Wrap(p.path);
      add(c, "values", *values);
    } else if (p.table == StepTable::Subflow) {
      add(c, "subflow", sysIDOf(names_.subflows, TypeValue(*p.step)));
      std::string assigned;
      auto values = logicValues(p, *inputs, &assigned);
      if (!values) return values.error().Wrap(p.path);
      if (!inputs->empty()) add(c, "subflow_inputs", *values);
    } else {
      add(c, "logic_definition", sysIDOf(names_.logic, p.definition));
      add(c, "connected_to", p.connectedTo);
      add(c, "block", blockFrom(c.sysID));
      std::string assigned;
      auto values = logicValues(p, *inputs, &assigned);
      if (!values) return values.error().Wrap(p.path);
      add(c, "values", *values);
      if (p.type == schema::StepType::SetFlowVariables) add(c, "flow_variables_assigned", assigned);
      if (p.type == schema::StepType::AssignOutputs) add(c, "outputs_assigned", assigned);
    }
    plan_.calls.push_back(std::move(c));
    return {};
  }

  // A step as the first generation keeps it: the record names what it runs,
  // and each input set is a record of its own after it (the writes of one
  // depth run side by side, so they go one deeper): a script in
  // sys_hub_input_scripts, a value with data pills in sys_element_mapping,
  // a static value in sys_variable_value under its definition's input
  // record. An input held in sys_element_mapping already stays there.
  // Subflow calls and the logic that assigns variables or outputs are
  // refused before this.
  util::Status firstGenerationStep(const PlacedStep& p, Call c, schema::StepInputs inputs) {
    const std::vector<InputParameter>* listed = nullptr;
    std::string mappingTable;
    if (p.table == StepTable::Action) {
      const std::string definition = sysIDOf(names_.actions, TypeValue(*p.step));
      auto snapshot = names_.actionSnapshots.find(definition);
      const std::string runs = snapshot == names_.actionSnapshots.end() ? definition : snapshot->second;
      add(c, "action_type", runs);
      add(c, "action_type_parent", definition);
      if (auto it = names_.actionInputs.find(definition); it != names_.actionInputs.end()) listed = &it->second;
      mappingTable = "var__m_sys_hub_action_input_" + runs;
    } else if (p.table == StepTable::FlowLogic) {
      const std::string definition = sysIDOf(names_.logic, p.definition);
      add(c, "logic_definition", definition);
      add(c, "connected_to", p.connectedTo);
      add(c, "block", blockFrom(c.sysID));
      if (auto it = names_.logicInputs.find(definition); it != names_.logicInputs.end()) listed = &it->second;
      mappingTable = "var__m_sys_hub_flow_logic_input_" + definition;
    } else {
      return util::Error(p.path + ": a subflow call is not written in this generation");
    }
    const std::string step = c.sysID, table = c.table;
    const int depth = c.depth + 1;
    plan_.calls.push_back(std::move(c));
    std::map<std::string, const InputParameter*> params;
    if (listed != nullptr) {
      for (const auto& param : *listed) params.emplace(param.name, &param);
    }
    for (const auto& [name, value] : inputs) {
      ValueEntry e;
      e.name = name;
      if (auto st = entryValue(e, value); !st) return st.error().Wrap(p.path);
      auto param = params.find(name);
      const bool pills = e.value.find("{{") != std::string::npos;
      Call v;
      if (!e.script.empty()) {
        v = child(RecordKind::Value, kScriptTable, knownInput(step, kScriptTable, name));
        add(v, "sys_id", v.sysID);
        add(v, "instance", step);
        add(v, "referenced_table", table);
        add(v, "input_name", name);
        add(v, "script", scriptJSON(name, e.script));
        add(v, "active", "true");
      } else if (pills || knownInput(step, kMappingTable, name) != nullptr || param == params.end()) {
        // A static value of an input its definition does not list has no
        // record to be stored under.
        if (!pills && param == params.end() && knownInput(step, kMappingTable, name) == nullptr) {
          return util::Error(p.path + ": input " + util::Quote(name) + " is not an input of " +
                             util::Quote(shownName(p)) + " on the instance, so it has nowhere to be stored");
        }
        v = child(RecordKind::Value, kMappingTable, knownInput(step, kMappingTable, name));
        add(v, "sys_id", v.sysID);
        add(v, "id", step);
        add(v, "table", mappingTable);
        add(v, "field", name);
        add(v, "value", e.value, false);
      } else {
        v = child(RecordKind::Value, kValueTable, knownInput(step, kValueTable, param->second->id));
        add(v, "sys_id", v.sysID);
        add(v, "document", table);
        add(v, "document_key", step);
        add(v, "variable", param->second->id);
        add(v, "order", std::to_string(param->second->order));
        add(v, "value", e.value, false);
      }
      v.title = "input " + util::Quote(name);
      v.place = p.place;
      v.path = p.path;
      v.depth = depth;
      plan_.calls.push_back(std::move(v));
    }
    return {};
  }

  // The record that holds a step's input already, when it has one.
  const std::string* knownInput(const std::string& step, const char* table, const std::string& key) const {
    auto it = names_.stepInputRecords.find({step, table, key});
    return it == names_.stepInputRecords.end() ? nullptr : &it->second;
  }

  // A script as sys_hub_input_scripts holds it: by the input's name.
  static std::string scriptJSON(const std::string& name, const std::string& script) {
    std::string out;
    util::JsonWriter w(out);
    w.BeginObject();
    w.Key(name);
    w.BeginObject();
    w.Key("scriptActive");
    w.Bool(true);
    w.Key("script");
    w.String(script);
    w.EndObject();
    w.EndObject();
    w.Flush();
    return out;
  }

  // Steps are shown under the name of what they run; a name of the
  // document's own has nowhere to be stored.
  void noteName(const PlacedStep& p, const std::string& shown) {
    if (p.step == nullptr) return;
    std::vector<std::string> lost;
    if (!p.step->Name.empty() && p.step->Name != shown) lost.push_back("name " + util::Quote(p.step->Name));
    if (p.table == StepTable::FlowLogic && p.type != schema::StepType::If) {
      const std::string text = TypeValue(*p.step);
      if (!text.empty() && text != shown && text != p.step->Name) {
        lost.push_back(std::string(schema::TypeInfo(p.type).key) + " " + util::Quote(text));
      }
    }
    if (lost.empty()) return;
    plan_.notes.push_back({NoteKind::NameNotKept, p.path + ": the instance shows this step as " + util::Quote(shown) +
                                                      "; its " + util::Join(lost, " and ") + " is not stored"});
  }

  // A record's sys_id: the one it has, or a new one. Each known sys_id is
  // given out once, so that two parts of a document never share a record.
  Call child(RecordKind kind, const char* table, const std::string* known = nullptr) {
    Call c;
    c.kind = kind;
    c.table = table;
    if (known != nullptr && !known->empty() && used_.insert(*known).second) {
      c.sysID = *known;
    } else {
      c.sysID = ids_.NewSysID();
    }
    c.depth = 1;
    return c;
  }

  static const std::string* knownID(const std::map<std::string, std::string>* known, const std::string& key) {
    if (known == nullptr) return nullptr;
    auto it = known->find(key);
    return it == known->end() ? nullptr : &it->second;
  }

  const schema::FlowDef& def_;
  const Layout& layout_;
  const ResolvedNames& names_;
  IdSource& ids_;
  const KnownRecords* known_;
  std::set<std::string> used_;
  std::string triggerSysID_;
  // The definitions of the flow's variables and outputs by name, for the
  // entries of Set Flow Variables and Assign Outputs.
  std::map<RecordKind, std::map<std::string, InputParameter>> parameters_;
  Plan plan_;
  PillScope scope_;
  std::map<std::string, PillLabel> labels_;
};

}  // namespace

std::string StoredInputName(const PlacedStep& p, const std::string& key) {
  if (p.table != StepTable::Action || p.step == nullptr) return key;
  const auto& aliases = schema::Vocab().inputAliases;
  auto it = aliases.find(ActionName(TypeValue(*p.step)) + "." + key);
  return it == aliases.end() ? key : it->second;
}

util::Result<Plan> EncodeFlow(const schema::FlowDef& def, const Layout& layout, const ResolvedNames& names,
                              IdSource& ids, const KnownRecords* known) {
  return Encoder(def, layout, names, ids, known).Run();
}

}  // namespace apply
