/*
 * Converts between step kinds and their display names through one table indexed by the enum's
 * number, so the table's order and its count of 15 must stay in step with StepKind.
 */
#include "model/step_kind.h"

namespace model {

namespace {
const char* const kKindNames[] = {
    "Action", "Subflow", "If",    "Else If", "Else",     "For Each",           "Do Until",      "Parallel",
    "Wait",   "Try",     "Catch", "End",     "Decision", "Set Flow Variables", "Assign Outputs"};
constexpr int kKindCount = 15;
}  // namespace

std::string String(StepKind kind) {
  const int n = static_cast<int>(kind);
  if (n < 0 || n >= kKindCount) return "Unknown";
  return kKindNames[n];
}

StepKind StepKindFromName(std::string_view name) {
  for (int i = 0; i < kKindCount; ++i) {
    if (name == kKindNames[i]) return static_cast<StepKind>(i);
  }
  return StepKind::Action;
}

}  // namespace model
