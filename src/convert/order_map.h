#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "schema/flow_def.h"

namespace convert {

// ServiceNow component order number (from 1) -> step id, for the steps of a
// converted document. Every step, else-if entry, non-empty else, non-empty
// catch and parallel branch takes one number, in document order.
using OrderToID = std::map<int64_t, std::string>;

OrderToID buildOrderToIDMap(const std::vector<schema::StepDef>& steps);

}  // namespace convert
