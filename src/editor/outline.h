#pragma once

#include <string>
#include <vector>

#include "model/step_kind.h"
#include "schema/flow_def.h"
#include "util/json_writer.h"

namespace editor {

// The document as the page draws it, one JSON object:
//   {"name", "type", "trigger": {"type", "table", "icon", "line"} or null,
//    "stages": [{"label", "value", "line", "steps": [top-level step numbers, 1-based]}],
//    "steps": [step...]}
// where a step is {"kind", "icon", "title", "detail", "subflow_sys_id", "id",
// "line", "column", "blocks": [{"label", "icon", "steps": [step...]}]}, the
// blocks being its nested lists (then, each else_if, else, do, catch, each
// branch) in document order. Every step of the document is in it, whatever
// its problems: a step without a type has the kind "unknown". A subflow call
// that names its subflow by sys_id is shown by the step's name (which export
// writes as the subflow's name), its sys_id kept apart in "subflow_sys_id".
void WriteOutline(util::JsonWriter& w, const schema::FlowDef& def);

// How the outline names a step: its type key ("unknown" without one), its
// title (its name, else its action's ServiceNow name, its subflow, or its
// type's title), a detail (the type key and text, or how many type keys it
// has; may be empty) and the sys_id of a subflow it names by sys_id.
struct StepLabel {
  std::string key, title, detail, subflowSysID;
};
StepLabel LabelOf(const schema::StepDef& s);

// One nested list of a step as the outline shows it: "If <condition>",
// "Else If ...", "Else", "Do", "Try", "Catch", "Branch 2", with the kind its
// mark is drawn from.
struct StepBlock {
  std::string label;
  model::StepKind kind;
  const std::vector<schema::StepDef>* steps;
};
// The step's blocks in document order; the ones its type always shows are
// there even when empty.
std::vector<StepBlock> BlocksOf(const schema::StepDef& s);

}  // namespace editor
