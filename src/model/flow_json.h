#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "model/flow.h"
#include "util/error.h"

namespace model {

// The JSON form of a flow: members in declaration order, empty optional members
// left out, map keys in byte order, two-space indentation, one final newline.
std::string FlowToJSON(const Flow& flow);
// The same, streamed to `out` without holding the whole text in memory.
void WriteFlowJSON(const Flow& flow, std::ostream& out);

// A step kind as a JSON string, and back; a name that is not a kind's reads as
// Action, and input that is not a JSON string is an error (the kind unchanged).
std::string MarshalStepKind(StepKind kind);
util::Status UnmarshalStepKind(std::string_view jsonText, StepKind& kind);

}  // namespace model
