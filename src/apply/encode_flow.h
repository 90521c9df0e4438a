#pragma once

#include "apply/layout.h"
#include "apply/plan.h"
#include "apply/resolve_names.h"
#include "schema/flow_def.h"
#include "util/error.h"

namespace apply {

// The records of a new flow, as the show command reads them back: the flow
// record (always a draft, inactive), its trigger instance, inputs, outputs,
// scratch variables and stages, and one instance record per placed step,
// each with a sys_id from `ids`. The document's pills become the instance's
// {{...}} pills and the flow's label cache names them. Fails, before any
// request, on a pill that names nothing of the document.
util::Result<Plan> EncodeFlow(const schema::FlowDef& def, const Layout& layout, const ResolvedNames& names,
                              IdSource& ids);

}  // namespace apply
