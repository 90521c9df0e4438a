#include "editor/outline.h"

#include <map>
#include <string>
#include <string_view>

#include "model/flow.h"
#include "render/steps.h"
#include "schema/step_type.h"
#include "schema/vocabulary.h"
#include "util/sys_id.h"

namespace editor {

namespace {

using schema::StepDef;
using schema::StepType;

// The tree view's trigger mark.
constexpr const char* kTriggerIcon = "\xe2\x9a\xa1";  // ⚡

std::string iconOf(model::StepKind kind, std::string_view name = "") { return render::stepIcon(kind, name); }

// The flow model's kind for a document step type: the kind its title names
// (Action for a step without a type).
model::StepKind kindOf(StepType type) { return model::StepKindFromName(schema::TypeInfo(type).title); }

// The ServiceNow action an action step names: the alias's action, or the text.
std::string actionName(const std::string& action) {
  const auto& aliases = schema::Vocab().actionAliases;
  const auto it = aliases.find(action);
  return it == aliases.end() ? action : it->second;
}

void writeSteps(util::JsonWriter& w, const std::vector<StepDef>& steps);

void writeBlock(util::JsonWriter& w, const std::string& label, const std::string& icon,
                const std::vector<StepDef>& steps) {
  w.BeginObject();
  w.Key("label");
  w.String(label);
  w.Key("icon");
  w.String(icon);
  w.Key("steps");
  writeSteps(w, steps);
  w.EndObject();
}

void writeStep(util::JsonWriter& w, const StepDef& s) {
  const int keys = s.TypeKeyCount();
  const StepType type = s.Type;
  const schema::StepTypeInfo& info = schema::TypeInfo(type);
  const std::string key = type == StepType::None ? "unknown" : std::string(info.key);
  const std::string& value = s.TypeText;
  const model::StepKind kind = kindOf(type);
  std::string icon = "?";
  if (type != StepType::None) icon = type == StepType::Action ? iconOf(kind, actionName(value)) : iconOf(kind);

  // A subflow named by its sys_id is named by the step's name: export writes
  // the called subflow's name there. The sys_id goes to the page apart, so
  // that a name stands in the box wherever one is known.
  const bool subflowBySysID = type == StepType::Subflow && util::IsSysID(value);
  std::string title = s.Name;
  if (title.empty()) {
    title = type == StepType::Action    ? actionName(value)
            : subflowBySysID            ? std::string(info.title)
            : type == StepType::Subflow ? value
            : type == StepType::None    ? key
                                        : std::string(info.title);
  }
  std::string detail;
  if (type == StepType::Action) detail = key + ": " + value;
  else if (type == StepType::Subflow) detail = key + ": " + (subflowBySysID && !s.Name.empty() ? s.Name : value);
  else if (type != StepType::If && type != StepType::None && value != title) detail = value;
  if (keys > 1) detail = std::to_string(keys) + " type keys";

  w.BeginObject();
  w.Key("kind");
  w.String(key);
  w.Key("icon");
  w.String(icon);
  w.Key("title");
  w.String(title);
  if (!detail.empty()) {
    w.Key("detail");
    w.String(detail);
  }
  if (subflowBySysID) {
    w.Key("subflow_sys_id");
    w.String(value);
  }
  if (!s.ID.empty()) {
    w.Key("id");
    w.String(s.ID);
  }
  w.Key("line");
  w.Int(s.pos.line);
  w.Key("column");
  w.Int(s.pos.column);

  const bool hasBlocks = !s.Then.empty() || !s.ElseIfs.empty() || !s.Else.empty() || !s.Do.empty() ||
                         !s.Catch.empty() || !s.Branches.empty() || info.blocks != schema::StepBlocks::None;
  if (hasBlocks) {
    w.Key("blocks");
    w.BeginArray();
    if (info.blocks == schema::StepBlocks::IfElse || !s.Then.empty()) {
      writeBlock(w, info.blocks == schema::StepBlocks::IfElse ? "If " + value : "Then", iconOf(model::StepKind::If),
                 s.Then);
    }
    for (const auto& e : s.ElseIfs) {
      writeBlock(w, "Else If " + e.Condition, iconOf(model::StepKind::ElseIf), e.Then);
    }
    if (!s.Else.empty()) writeBlock(w, "Else", iconOf(model::StepKind::Else), s.Else);
    if (info.blocks == schema::StepBlocks::TryCatch) {
      writeBlock(w, "Try", iconOf(model::StepKind::Try), s.Do);
      writeBlock(w, "Catch", iconOf(model::StepKind::Catch), s.Catch);
    } else {
      if (!s.Do.empty() || info.blocks == schema::StepBlocks::Loop) writeBlock(w, "Do", iconOf(kind), s.Do);
      if (!s.Catch.empty()) writeBlock(w, "Catch", iconOf(model::StepKind::Catch), s.Catch);
    }
    for (size_t j = 0; j < s.Branches.size(); ++j) {
      writeBlock(w, "Branch " + std::to_string(j + 1), iconOf(model::StepKind::Parallel), s.Branches[j]);
    }
    w.EndArray();
  }
  w.EndObject();
}

void writeSteps(util::JsonWriter& w, const std::vector<StepDef>& steps) {
  w.BeginArray();
  for (const auto& s : steps) writeStep(w, s);
  w.EndArray();
}

}  // namespace

void WriteOutline(util::JsonWriter& w, const schema::FlowDef& def) {
  w.BeginObject();
  w.Key("name");
  w.String(def.Name);
  w.Key("type");
  w.String(def.Type.empty() ? "flow" : def.Type);
  w.Key("trigger");
  if (def.Trigger) {
    w.BeginObject();
    w.Key("type");
    w.String(def.Trigger->Type);
    w.Key("table");
    w.String(def.Trigger->Table);
    w.Key("icon");
    w.String(kTriggerIcon);
    w.Key("line");
    w.Int(def.Trigger->pos.line);
    w.EndObject();
  } else {
    w.Null();
  }

  // A stage names its steps by order number or by id; the page needs numbers.
  std::map<std::string, size_t> numberOfID;
  for (size_t i = 0; i < def.Steps.size(); ++i) {
    if (!def.Steps[i].ID.empty()) numberOfID.emplace(def.Steps[i].ID, i + 1);
  }
  w.Key("stages");
  w.BeginArray();
  for (const auto& st : def.Stages) {
    w.BeginObject();
    w.Key("label");
    w.String(st.Label);
    w.Key("value");
    w.String(st.Value);
    w.Key("line");
    w.Int(st.pos.line);
    w.Key("steps");
    w.BeginArray();
    for (const auto& ref : st.Steps) {
      if (!ref.ID.empty()) {
        if (const auto it = numberOfID.find(ref.ID); it != numberOfID.end()) w.Int(static_cast<int64_t>(it->second));
      } else if (ref.Index >= 1) {
        w.Int(ref.Index);
      }
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();

  w.Key("steps");
  writeSteps(w, def.Steps);
  w.EndObject();
}

}  // namespace editor
