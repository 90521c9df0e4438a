#pragma once

#include <string>
#include <utility>
#include <vector>

#include "schema/flow_def.h"

namespace apply {

// What happened to one part of a flow between two definitions.
enum class ChangeKind { Added, Changed, Removed };

// One field of a part, before and after (empty on the side it is absent).
struct FieldChange {
  std::string field, before, after;
};

// A part of the flow that differs: the header, the trigger, a variable, a
// stage or a step. Steps name their path in the newer document (the older
// one for a removed step) and their type and name.
struct PartChange {
  ChangeKind kind = ChangeKind::Changed;
  std::string part;   // "flow", "trigger", "input", "output", "variable", "stage", "step"
  std::string path;   // "steps[1].then[0]", a variable's name, a stage's value
  std::string title;  // "Update Record" (update_record)
  std::vector<FieldChange> fields;
};

struct FlowDiff {
  std::vector<PartChange> changes;
  bool empty() const { return changes.empty(); }
  int Count(ChangeKind kind) const;
};

// The differences that change what a flow is, from `before` to `after`.
// Steps are matched by their ui ids (`uuid`), then by their ids; a matched
// step that differs in type, name, comment, inputs, place (the block it sits
// in) or order among its matched neighbours is changed. Key order, quoting
// and comments never show, since both sides are read documents; identities
// (`sys_id`, `uuid`, `_metadata`) are not compared.
FlowDiff DiffFlows(const schema::FlowDef& before, const schema::FlowDef& after);

// The steps of `after` that are steps of `before`, matched as DiffFlows
// matches them: (the step of `after`, the step of `before`).
std::vector<std::pair<const schema::StepDef*, const schema::StepDef*>> MatchSteps(const schema::FlowDef& before,
                                                                                  const schema::FlowDef& after);

// An input value as one text, for comparing and showing.
std::string InputText(const schema::InputValue& v);

}  // namespace apply
