#pragma once

#include <string>
#include <vector>

#include "schema/flow_def.h"

namespace apply {

// What changed on the instance since a document was exported: `recorded` is
// the document's _metadata, `live` the flow's as it is now. One line per
// change, saying what, when and by whom where the instance tells; empty when
// nothing did. The flow record and every step record are compared by their
// sys_updated_on and sys_mod_count; a step the document records but the
// flow lost, or one the flow gained, is a change too.
std::vector<std::string> Conflicts(const schema::FlowMeta& recorded, const schema::FlowMeta& live);

}  // namespace apply
