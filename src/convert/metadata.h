#pragma once

#include <map>
#include <string>
#include <vector>

#include "model/flow.h"
#include "schema/flow_def.h"

namespace convert {

// The identity block of an exported document: the ServiceNow sys_ids of the
// trigger, every step, the blocks an If, Try or Parallel holds, the variables
// and the stages, keyed by UI id or name.
schema::FlowMeta buildFlowMetadata(const model::Flow& flow);

}  // namespace convert
