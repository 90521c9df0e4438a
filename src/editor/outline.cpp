/*
 * Turns a parsed flow definition into the JSON tree the page draws. WriteOutline writes the flow's
 * head, trigger and stages, then passes the top-level steps to writeSteps, which descends through
 * writeStep and writeBlock into the nested lists. What a step shows is decided apart from the
 * writing: LabelOf picks its texts and BlocksOf its lists. Output goes straight to the writer in
 * call order, so a key must be followed at once by its value.
 */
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

// Declared ahead because the three writers call one another. The recursion ends at an empty list
// or at steps without blocks.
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
  const StepType type = s.Type;
  const StepLabel label = LabelOf(s);
  // Stays for a step without a type, which kindOf would otherwise draw as an action.
  std::string icon = "?";
  if (type != StepType::None) {
    // Only an action's mark depends on its name as well as its kind; the alias is resolved first,
    // so the lookup sees the action's name.
    icon = type == StepType::Action ? iconOf(kindOf(type), actionName(s.TypeText)) : iconOf(kindOf(type));
  }

  w.BeginObject();
  w.Key("kind");
  w.String(label.key);
  w.Key("icon");
  w.String(icon);
  w.Key("title");
  w.String(label.title);
  // Detail, subflow_sys_id, id and blocks are left out when empty, so a reader must treat their
  // keys as optional.
  if (!label.detail.empty()) {
    w.Key("detail");
    w.String(label.detail);
  }
  if (!label.subflowSysID.empty()) {
    w.Key("subflow_sys_id");
    w.String(label.subflowSysID);
  }
  if (!s.ID.empty()) {
    w.Key("id");
    w.String(s.ID);
  }
  w.Key("line");
  w.Int(s.pos.line);
  w.Key("column");
  w.Int(s.pos.column);
  const std::vector<StepBlock> blocks = BlocksOf(s);
  if (!blocks.empty()) {
    w.Key("blocks");
    w.BeginArray();
    for (const auto& block : blocks) writeBlock(w, block.label, iconOf(block.kind), *block.steps);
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

StepLabel LabelOf(const StepDef& s) {
  const StepType type = s.Type;
  const schema::StepTypeInfo& info = schema::TypeInfo(type);
  StepLabel label;
  label.key = type == StepType::None ? "unknown" : std::string(info.key);
  const std::string& value = s.TypeText;
  // A subflow named by its sys_id is named by the step's name: export writes
  // the called subflow's name there. The sys_id goes to the page apart, so
  // that a name stands in the box wherever one is known.
  const bool subflowBySysID = type == StepType::Subflow && util::IsSysID(value);
  if (subflowBySysID) label.subflowSysID = value;
  label.title = s.Name;
  if (label.title.empty()) {
    // An unnamed subflow call shows the subflow's text, but a sys_id is no readable title, so the
    // type's title takes its place.
    label.title = type == StepType::Action    ? actionName(value)
                  : subflowBySysID            ? std::string(info.title)
                  : type == StepType::Subflow ? value
                  : type == StepType::None    ? label.key
                                              : std::string(info.title);
  }
  if (type == StepType::Action) {
    label.detail = label.key + ": " + value;
  } else if (type == StepType::Subflow) {
    // With a name, the detail shows that name instead of the sys_id; without one, the sys_id
    // itself appears here.
    label.detail = label.key + ": " + (subflowBySysID && !s.Name.empty() ? s.Name : value);
  } else if (type != StepType::If && type != StepType::None && value != label.title) {
    // An if step's condition already stands in its "If ..." block label, and text equal to the
    // title would only be shown twice.
    label.detail = value;
  }
  // Comes last because it replaces the detail chosen above: a step with two type keys shows "2
  // type keys".
  if (const int keys = s.TypeKeyCount(); keys > 1) label.detail = std::to_string(keys) + " type keys";
  return label;
}

std::vector<StepBlock> BlocksOf(const StepDef& s) {
  const schema::StepTypeInfo& info = schema::TypeInfo(s.Type);
  std::vector<StepBlock> blocks;
  // An if/else step gets this block even when empty. Another type gets "Then" only when steps
  // stand there, so they still appear in the outline.
  if (info.blocks == schema::StepBlocks::IfElse || !s.Then.empty()) {
    // The block points into the step's own list and owns nothing, so it holds only while the step
    // lives and its lists stay unchanged.
    blocks.push_back(
        {info.blocks == schema::StepBlocks::IfElse ? "If " + s.TypeText : "Then", model::StepKind::If, &s.Then.vec()});
  }
  for (const auto& e : s.ElseIfs) blocks.push_back({"Else If " + e.Condition, model::StepKind::ElseIf, &e.Then});
  if (!s.Else.empty()) blocks.push_back({"Else", model::StepKind::Else, &s.Else.vec()});
  // Both blocks appear even when empty, and the steps under Do are labelled "Try" here.
  if (info.blocks == schema::StepBlocks::TryCatch) {
    blocks.push_back({"Try", model::StepKind::Try, &s.Do.vec()});
    blocks.push_back({"Catch", model::StepKind::Catch, &s.Catch.vec()});
  } else {
    // A loop shows its body even when empty; the mark is that of the step's own kind.
    if (!s.Do.empty() || info.blocks == schema::StepBlocks::Loop) blocks.push_back({"Do", kindOf(s.Type), &s.Do.vec()});
    if (!s.Catch.empty()) blocks.push_back({"Catch", model::StepKind::Catch, &s.Catch.vec()});
  }
  for (size_t j = 0; j < s.Branches.size(); ++j) {
    // Labels count from 1, so Branches[0] is "Branch 1"; an empty branch is listed too.
    blocks.push_back({"Branch " + std::to_string(j + 1), model::StepKind::Parallel, &s.Branches[j]});
  }
  return blocks;
}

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
    // Only top-level steps get numbers. emplace keeps the first entry, so if steps 2 and 5 share
    // an id, a stage naming it gets 2.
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
        // An id takes precedence over an index. One that no top-level step has writes nothing, so
        // the array can be shorter than the stage's list.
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
