/*
 * Turns call methods into HTTP verbs and counts a plan's calls by record kind, for the views that
 * print the plan.
 */
#include "apply/plan.h"

namespace apply {

const char* MethodName(Method m) {
  switch (m) {
    case Method::Post: return "POST";
    case Method::Patch: return "PATCH";
    case Method::Delete: return "DELETE";
  }
  return "POST";
}

// Each call adds one to `records` and one to its kind, whatever its method, so the kinds add up to
// the total.
PlanSummary Summarize(const Plan& plan) {
  PlanSummary s;
  for (const auto& c : plan.calls) {
    ++s.records;
    switch (c.kind) {
      case RecordKind::Flow: ++s.flows; break;
      case RecordKind::Trigger: ++s.triggers; break;
      case RecordKind::Input: ++s.inputs; break;
      case RecordKind::Output: ++s.outputs; break;
      case RecordKind::Variable: ++s.variables; break;
      case RecordKind::Stage: ++s.stages; break;
      case RecordKind::Step: ++s.steps; break;
      case RecordKind::Value: ++s.values; break;
    }
  }
  return s;
}

}  // namespace apply
