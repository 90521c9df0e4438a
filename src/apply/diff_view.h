#pragma once

#include <string>

#include "apply/flow_diff.h"
#include "apply/plan_view.h"

namespace apply {

// A difference for review: one block per changed part, marked "+", "~" or
// "-", with each changed field as old → new (texts of several lines as a
// line diff), then "Plan: 2 to add, 3 to change, 1 to remove.".
std::string DiffText(const FlowDiff& diff, Colour colour);
std::string DiffSummaryLine(const FlowDiff& diff);

// The same as JSON: {"changes":[{"change","part","path","title","fields":
// [{"field","old","new"}]}],"summary":{"add","change","remove"}}.
std::string DiffJSON(const FlowDiff& diff);

}  // namespace apply
