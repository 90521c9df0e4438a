#pragma once

#include <vector>

#include "model/flow.h"
#include "sn/records.h"
#include "util/error.h"

namespace sn {
struct FlowData;           // sn/fetch_pipeline.h
struct PFTriggerInstance;  // sn/processflow.h
}  // namespace sn

namespace model {

// Turns everything fetched about a flow into a new Flow. Fails only when the
// flow record is missing; damaged parts only leave model parts empty.
util::Result<std::shared_ptr<Flow>> BuildFlow(const sn::FlowData& data);

std::vector<Variable> buildVariablesFromInputs(const std::vector<sn::SNFlowInput>& records);
std::vector<Variable> buildVariablesFromOutputs(const std::vector<sn::SNFlowOutput>& records);
std::vector<Variable> buildVariablesFromVars(const std::vector<sn::SNFlowVariable>& records);

Trigger buildTrigger(const sn::SNTriggerInstance& rec, const std::vector<DataPill>& pills);
Trigger buildTriggerFromProcessFlow(const sn::PFTriggerInstance& inst);
// The human name of a trigger type code, or the code itself.
std::string TriggerTypeLabel(const std::string& type);

void wireActionInputs(std::vector<StepPtr>& roots, const std::vector<sn::SNActionInput>& records);

}  // namespace model
