#pragma once

#include <string>
#include <vector>

#include "schema/flow_def.h"

namespace schema {

// The structural pass: every problem of the document, in a fixed order.
std::vector<std::string> Validate(const FlowDef& def);
// The data-pill pass: "$<step_id>" references to steps not defined before.
std::vector<std::string> ValidatePillRefs(const FlowDef& def);

}  // namespace schema
