#pragma once

// A step kind's JSON form on its own, reachable for tests.

#include <string>
#include <string_view>

#include "model/step_kind.h"
#include "util/error.h"

namespace model::detail {

// A step kind as a JSON string, and back; a name that is not a kind's reads as
// Action, and input that is not a JSON string is an error (the kind unchanged).
std::string marshalStepKind(StepKind kind);
util::Status unmarshalStepKind(std::string_view jsonText, StepKind& kind);

}  // namespace model::detail
