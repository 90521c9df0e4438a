#pragma once

#include <string>

namespace model {

// The kind of a step. The numbers are fixed.
enum class StepKind : int {
  Action = 0,
  Subflow = 1,
  If = 2,
  ElseIf = 3,
  Else = 4,
  ForEach = 5,
  DoUntil = 6,
  Parallel = 7,
  Wait = 8,
  Try = 9,
  Catch = 10,
  End = 11,
  Decision = 12,
  SetFlowVariables = 13,
  AssignOutputs = 14,
};

// The kind's name ("Else If"), "Unknown" for a number outside 0 to 14.
std::string String(StepKind kind);
// The kind whose name is exactly `name`; any other text gives Action.
StepKind StepKindFromName(std::string_view name);

}  // namespace model
