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

// UI id -> sys_id and record type of every step that has both.
void collectStepMetadata(const std::vector<model::StepPtr>& steps,
                         std::map<std::string, schema::StepMeta>& out);
// Container key ("<if>:else_if:<n>", "<if>:else", "<try>:catch",
// "<parallel>:branch:<n>") -> identity of the Else If, Else, Catch or branch.
void collectContainerMetadata(const std::vector<model::StepPtr>& steps,
                              std::map<std::string, schema::ContainerMeta>& out);

}  // namespace convert
