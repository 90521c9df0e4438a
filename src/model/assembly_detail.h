/*
 * Declares the separate stages that a flow's assembly is made of, from converting records to
 * filling steps. The converters return new values and leave their arguments alone. Only
 * wireActionInputs works in place, so it needs a finished step tree.
 */
#pragma once

// The parts of a flow's assembly, reachable for tests.

#include <vector>

#include "model/flow.h"
#include "sn/records.h"

namespace sn {
struct PFTriggerInstance;  // sn/processflow.h
}  // namespace sn

namespace model::detail {

std::vector<Variable> buildVariablesFromInputs(const std::vector<sn::SNFlowInput>& records);
std::vector<Variable> buildVariablesFromOutputs(const std::vector<sn::SNFlowOutput>& records);
std::vector<Variable> buildVariablesFromVars(const std::vector<sn::SNFlowVariable>& records);

Trigger buildTrigger(const sn::SNTriggerInstance& rec, const std::vector<DataPill>& pills);
Trigger buildTriggerFromProcessFlow(const sn::PFTriggerInstance& inst);

void wireActionInputs(std::vector<StepPtr>& roots, const std::vector<sn::SNActionInput>& records);

}  // namespace model::detail
