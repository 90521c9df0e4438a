#pragma once

#include "convert/export_notes.h"
#include "model/flow.h"
#include "schema/flow_def.h"

namespace convert {

// Which flow definition an export makes of a flow.
enum class ExportForm {
  Clean,           // what the flow is, without the instance's identities
  WithIdentities,  // also the flow's sys_id, step ids and UI ids, stage
                   // references by step id and the _metadata block
};

// Turns a fetched flow into a flow definition document in the form `form`.
// Only reads the flow. What the document cannot carry as it is goes to
// `notes` when given.
schema::FlowDef FlowToDef(const model::Flow& flow, ExportForm form, ExportNotes* notes = nullptr);

}  // namespace convert
