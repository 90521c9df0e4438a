#pragma once

#include <string>
#include <vector>

#include "apply/plan.h"

namespace apply {

enum class Colour { Off, On };

// The plan for people: one line per call, in the order the calls are made,
// then the summary line ("Plan: 17 records to create (1 flow, 1 trigger, 12
// steps, 2 variables, 1 stage).").
std::string PlanText(const Plan& plan, Colour colour);
std::string SummaryLine(const PlanSummary& s);

// The plan for programs: {"plan":[{"method","table","sys_id","fields"}...],
// "summary":{...},"notes":[...]}.
std::string PlanJSON(const Plan& plan);

// The result of a created flow: {"sys_id","name","url","records"}.
std::string CreateResultJSON(const Plan& plan, const std::string& url);

}  // namespace apply
