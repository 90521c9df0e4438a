#pragma once

#include <set>
#include <string>
#include <vector>

#include "apply/plan.h"
#include "schema/flow_def.h"

namespace apply {

// What changed on the instance since a document was exported: `recorded` is
// the document's _metadata, `live` the flow's as it is now (its stamps read
// afresh). One line per change, saying what, when and by whom where the
// instance tells; empty when nothing did. Every record an update may write
// or delete is compared by its stamps: the flow, the trigger, each input,
// output, variable and stage, each step and each block record. A record the
// document names and the flow lost, or one the flow gained since, is a change
// too.
std::vector<std::string> Conflicts(const schema::FlowMeta& recorded, const schema::FlowMeta& live);

// The records the document names without their stamps (an export older than
// stamps, a step a backup brings back): by sys_id. Whether one of them changed
// on the instance cannot be told from stamps; an update that would write one
// of them is refused (`UnstampedWrites`).
std::set<std::string> Unstamped(const schema::FlowMeta& recorded);

// The calls of a plan that change or delete a record of `unstamped`, one line
// each: the record's content on the instance differs from what the document
// was exported from, or the call would not be made, and who changed it cannot
// be told.
std::vector<std::string> UnstampedWrites(const Plan& plan, const std::set<std::string>& unstamped);

}  // namespace apply
