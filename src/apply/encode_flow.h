#pragma once

#include <map>
#include <string>

#include "apply/layout.h"
#include "apply/plan.h"
#include "apply/resolve_names.h"
#include "schema/flow_def.h"
#include "util/error.h"

namespace apply {

// The records a flow already has, by what the document calls them: an update
// encodes its document onto them instead of minting new identities.
struct KnownRecords {
  std::string flow, trigger;
  std::map<std::string, std::string> inputs, outputs, variables;  // name -> sys_id
  std::map<std::string, std::string> stages;                      // value -> sys_id
};

// The records of a new flow, as the show command reads them back: the flow
// record (always a draft, inactive), its trigger instance, inputs, outputs,
// scratch variables and stages, and one instance record per placed step,
// each with a sys_id from `ids`. The document's pills become the instance's
// {{...}} pills and the flow's label cache names them. Fails, before any
// request, on a pill that names nothing of the document. With `known`, the
// records it names keep their sys_ids.
util::Result<Plan> EncodeFlow(const schema::FlowDef& def, const Layout& layout, const ResolvedNames& names,
                              IdSource& ids, const KnownRecords* known = nullptr);

// The name a step's stored values give the document's input `key` (an
// action's input may be stored under another name than the document uses).
std::string StoredInputName(const PlacedStep& p, const std::string& key);

}  // namespace apply
