#pragma once

#include <ostream>
#include <string>

#include "model/flow.h"

namespace model {

// The JSON form of a flow: members in declaration order, empty optional members
// left out, map keys in byte order, two-space indentation, one final newline.
std::string FlowToJSON(const Flow& flow);
// The same, streamed to `out` without holding the whole text in memory.
void WriteFlowJSON(const Flow& flow, std::ostream& out);

}  // namespace model
