#pragma once

#include "convert/export_notes.h"
#include "model/flow.h"
#include "schema/flow_def.h"

namespace convert {

// Turns a fetched flow into a flow definition document: the clean variant,
// or with `withIdentities` also the flow's sys_id, step ids and UI ids, stage
// references by step id and the _metadata block. Only reads the flow. What
// the document cannot carry as it is goes to `notes` when given.
schema::FlowDef FlowToYAML(const model::Flow& flow, bool withIdentities, ExportNotes* notes = nullptr);

}  // namespace convert
