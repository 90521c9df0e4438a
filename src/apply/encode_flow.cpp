#include "apply/encode_flow.h"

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

const char* tableOf(StepTable t) { return StepTableName(t); }

// The member of the stored values object a step's inputs go in.
const char* valuesMember(const PlacedStep& p) {
  if (p.block != Block::Step) return "inputs";
  if (p.type == schema::StepType::SetFlowVariables) return "variables";
  if (p.type == schema::StepType::AssignOutputs) return "outputsToAssign";
  return "inputs";
}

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
    variableRecords(def_.Inputs, kInputTable, RecordKind::Input, known_ ? &known_->inputs : nullptr);
    variableRecords(def_.Outputs, kOutputTable, RecordKind::Output, known_ ? &known_->outputs : nullptr);
    variableRecords(def_.Variables, kVariableTable, RecordKind::Variable, known_ ? &known_->variables : nullptr);
    stageRecords();
    for (const auto& p : layout_.steps) {
      if (auto st = stepRecord(p); !st) return st.error();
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
    add(c, "type", def_.Type.empty() ? "flow" : def_.Type);
    add(c, "status", "draft");
    add(c, "active", "false");
    add(c, "description", def_.Description);
    add(c, "run_as", def_.RunAs);
    add(c, "access", def_.Access);
    add(c, "flow_priority", def_.Priority);
    add(c, "sys_scope", def_.Scope);
    return c;
  }

  util::Status triggerRecord() {
    if (!def_.Trigger || !(def_.Type.empty() || def_.Type == "flow")) return {};
    const auto& t = *def_.Trigger;
    const std::string key = schema::ResolveTriggerAlias(t.Type);
    Call c = child(RecordKind::Trigger, kTriggerTable, known_ ? &known_->trigger : nullptr);
    c.title = "trigger " + util::Quote(t.Type) + (t.Table.empty() ? "" : " on " + t.Table);
    add(c, "sys_id", c.sysID);
    add(c, "flow", plan_.flowSysID);
    add(c, "name", t.Type);
    add(c, "trigger_type", key);
    const auto& defs = schema::Vocab().triggerDefinitionIDs;
    if (auto it = defs.find(key); it != defs.end()) add(c, "trigger_definition", it->second);
    add(c, "table", t.Table);
    auto conditions = TranslatePills(t.Conditions, scope_, labels_);
    if (!conditions) return conditions.error().Wrap("trigger conditions");
    add(c, "conditions", *conditions);
    add(c, "comment", t.Comment);
    plan_.calls.push_back(std::move(c));
    return {};
  }

  void variableRecords(const std::vector<schema::VariableDef>& list, const char* table, RecordKind kind,
                       const std::map<std::string, std::string>* known) {
    for (size_t i = 0; i < list.size(); ++i) {
      const auto& v = list[i];
      Call c = child(kind, table, knownID(known, v.Name));
      c.title = util::Quote(v.Name) + (v.Type.empty() ? "" : " (" + v.Type + ")");
      add(c, "sys_id", c.sysID);
      add(c, "model_id", plan_.flowSysID);
      add(c, "model_table", kFlowTable);
      add(c, "element", v.Name);
      add(c, "name", v.Name);
      add(c, "label", v.Label);
      add(c, "internal_type", v.Type);
      add(c, "mandatory", boolText(v.Mandatory));
      add(c, "order", std::to_string((i + 1) * 100));
      if (v.MaxLength != 0) add(c, "max_length", std::to_string(v.MaxLength));
      add(c, "reference", v.Reference);
      add(c, "default_value", v.Default);
      add(c, "array", boolText(v.Array));
      add(c, "help", v.Help);
      add(c, "hint", v.Hint);
      plan_.calls.push_back(std::move(c));
    }
  }

  void stageRecords() {
    for (size_t i = 0; i < def_.Stages.size(); ++i) {
      const auto& s = def_.Stages[i];
      std::vector<std::string> indexes;
      for (const auto& ref : s.Steps) {
        if (!ref.ID.empty()) {
          auto it = layout_.byID.find(ref.ID);
          if (it != layout_.byID.end()) indexes.push_back(std::to_string(layout_.steps[it->second].number));
        } else {
          indexes.push_back(std::to_string(ref.Index));
        }
      }
      Call c = child(RecordKind::Stage, kStageTable, knownID(known_ ? &known_->stages : nullptr, s.Value));
      c.title = util::Quote(s.Label);
      add(c, "sys_id", c.sysID);
      add(c, "flow", plan_.flowSysID);
      add(c, "label", s.Label);
      add(c, "value", s.Value);
      add(c, "order", std::to_string(i + 1));
      add(c, "always_show", boolText(s.AlwaysShow.value_or(false)));
      add(c, "component_indexes", util::Join(indexes, ","), false);
      plan_.calls.push_back(std::move(c));
    }
  }

  // One value entry of a step's stored values.
  util::Status writeEntry(util::JsonWriter& w, const std::string& name, const schema::InputValue& v) {
    w.BeginObject();
    w.Key("name");
    w.String(name);
    if (v.IsComplex && !v.Forms->Script.empty()) {
      w.Key("value");
      w.String("");
      w.Key("scriptActive");
      w.Bool(true);
      w.Key("script");
      w.String(v.Forms->Script);
    } else if (v.IsComplex && (!v.Forms->Display.empty() || !v.Forms->Value.empty())) {
      w.Key("value");
      w.String(v.Forms->Value);
      w.Key("displayValue");
      w.String(v.Forms->Display);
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
      w.Key("value");
      w.String(date);
    } else {
      auto text = TranslatePills(v.String, scope_, labels_);
      if (!text) {
        w.EndObject();
        return text.error().Wrap("input " + util::Quote(name) + " (line " + std::to_string(v.pos.line) + ")");
      }
      w.Key("value");
      w.String(*text);
    }
    w.EndObject();
    return {};
  }

  // The stored values of a step: its inputs (under their ServiceNow names)
  // and, for an If or Else If, its condition.
  util::Result<std::string> storedValues(const PlacedStep& p) {
    const schema::StepInputs* inputs = nullptr;
    std::string condition;
    if (p.step != nullptr) inputs = &p.step->Inputs;
    if (p.elseIf != nullptr) {
      inputs = &p.elseIf->Inputs;
      condition = p.elseIf->Condition;
    } else if (p.block == Block::Step && p.type == schema::StepType::If) {
      condition = TypeValue(*p.step);
    }
    if ((inputs == nullptr || inputs->empty()) && condition.empty()) return std::string();
    std::string json;
    util::JsonWriter w(json);
    w.BeginObject();
    w.Key(valuesMember(p));
    w.BeginArray();
    if (inputs != nullptr) {
      for (const auto& [key, value] : *inputs) {
        if (auto st = writeEntry(w, StoredInputName(p, key), value); !st) return st.error();
      }
    }
    if (!condition.empty() && conditionOf(inputs) != condition) {
      // The condition's text goes where export looks for it: the name of
      // the condition when the inputs hold the condition itself.
      const bool hasCondition = inputs != nullptr && inputs->count("condition") > 0;
      schema::InputValue v;
      v.String = condition;
      if (auto st = writeEntry(w, hasCondition ? "condition_name" : "condition", v); !st) return st.error();
    }
    w.EndArray();
    w.EndObject();
    w.Flush();
    return EncodeStoredValues(json);
  }

  util::Status stepRecord(const PlacedStep& p) {
    Call c = child(RecordKind::Step, tableOf(p.table));
    c.sysID = p.sysID;
    const std::string shown = shownName(p);
    c.title = stepTitle(p, shown);
    c.place = p.place;
    c.path = p.path;
    noteName(p, shown);
    auto values = storedValues(p);
    if (!values) return values.error().Wrap(p.path);
    add(c, "sys_id", c.sysID);
    add(c, "flow", plan_.flowSysID);
    add(c, "ui_id", p.uiid);
    add(c, "order", p.order);
    add(c, "parent_ui_id", p.parentUIID);
    if (p.table == StepTable::Action) {
      add(c, "action_type", sysIDOf(names_.actions, TypeValue(*p.step)));
    } else if (p.table == StepTable::Subflow) {
      add(c, "subflow", sysIDOf(names_.subflows, TypeValue(*p.step)));
    } else {
      add(c, "logic_definition", sysIDOf(names_.logic, p.definition));
      add(c, "connected_to", p.connectedTo);
    }
    if (p.step != nullptr) add(c, "comment", p.step->Comment);
    add(c, p.table == StepTable::Subflow ? "subflow_inputs" : "values", *values);
    plan_.calls.push_back(std::move(c));
    return {};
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
