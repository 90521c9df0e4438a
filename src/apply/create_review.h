#pragma once

#include "apply/minted_ids.h"
#include "apply/plan.h"
#include "schema/flow_def.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// The records of a new flow from a definition, as --create writes them. Pills
// are checked before any request (a first encoding with stand-in names);
// then the names the definition uses are looked up and the plan is made.
// A flow of the same name already on the instance is named in the plan's
// notes, since creating makes one more. Sends only GET requests.
util::Result<Plan> PlanCreateCtx(const util::Context& ctx, const sn::Client& client, const schema::FlowDef& def,
                                 IdSource& ids);

}  // namespace apply
