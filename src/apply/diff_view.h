#pragma once

#include <string>

#include "apply/flow_diff.h"
#include "apply/plan.h"
#include "apply/plan_view.h"

namespace apply {

// A difference for review: one block per changed part, marked "+", "~", ">"
// (moved) or "-", with each changed field as old → new (texts of several
// lines as a line diff). DiffText is the update plan's view: the blocks, then
// "Plan: 2 to add, 3 to change, 1 to remove.", where a move is a change.
// Given the update's plan, each block lists the calls that write it
// ("PATCH sys_hub_flow_stage <sys_id>: label"), the calls that only follow
// from others come after the blocks, and the summary counts the calls.
std::string DiffBlocks(const FlowDiff& diff, Colour colour, const Plan* plan = nullptr);
std::string DiffText(const FlowDiff& diff, Colour colour, const Plan* plan = nullptr);
std::string DiffSummaryLine(const FlowDiff& diff, const Plan* plan = nullptr);
// The counts for a comparison rather than a plan:
// "2 added, 3 changed (1 moved), 1 removed."; the moves are among the changes.
std::string DiffCountLine(const FlowDiff& diff);

// The same as JSON: {"changes":[{"change","part","path","title","fields":
// [{"field","old","new"}]}],"summary":{"add","change","move","remove"}}: each
// change is "added", "changed", "moved" or "removed", and the summary's
// "change" counts the moves too ("move" says how many of them are moves).
// Given the update's plan, each change has "calls" ([{"method","table",
// "sys_id","fields":{...}}], the fields exactly as sent), the calls that only
// follow from others are "other_calls", the summary counts "calls" and the
// plan's "notes" are listed.
std::string DiffJSON(const FlowDiff& diff, const Plan* plan = nullptr);

// Parts an update changes, moves included.
int ChangedParts(const FlowDiff& diff);

// The result of an update: {"sys_id","name","added","changed","removed",
// "records","url","backup"}.
std::string UpdateResultJSON(const std::string& sysID, const std::string& name, const FlowDiff& diff, size_t records,
                             const std::string& url, const std::string& backup);

}  // namespace apply
