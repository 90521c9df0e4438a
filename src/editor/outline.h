#pragma once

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

}  // namespace editor
