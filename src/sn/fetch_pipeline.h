#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sn/client.h"
#include "sn/fetchers.h"
#include "sn/records.h"
#include "util/context.h"

namespace sn {

struct ProcessFlowData;  // sn/processflow.h

// Everything fetched about one flow.
struct FlowData {
  std::shared_ptr<SNFlow> Flow;
  std::shared_ptr<SNFlowSnapshot> Snapshot;
  std::vector<SNTriggerInstance> Triggers;
  std::vector<SNActionInstance> ActionInstances;
  std::vector<SNSubFlowInstance> SubFlowInstances;
  std::vector<SNFlowLogic> FlowLogic;
  std::map<std::string, std::shared_ptr<SNFlowLogicDefinition>> FlowLogicDefs;
  std::map<std::string, std::shared_ptr<SNActionTypeDefinition>> ActionTypes;
  std::vector<SNActionInput> ActionInputs;
  std::vector<SNActionOutput> ActionOutputs;
  std::vector<SNFlowInput> Inputs;
  std::vector<SNFlowOutput> Outputs;
  std::vector<SNFlowVariable> Variables;
  std::shared_ptr<ProcessFlowData> ProcessFlow;
};

constexpr int kFetchStages = 5;

// Called on the caller's thread before each stage with (stage, total, message).
using ProgressFunc = std::function<void(int stage, int total, const std::string& message)>;

// Whether the last stage also fetches the input and output schemas of the
// flow's actions (`FlowData::ActionInputs` and `ActionOutputs`).
enum class ActionIO { Skip, Fetch };

// A part of the flow that could not be read: the fetch went on without its
// rows. `part` names it ("sys_hub_action_instance_v2", "action type defs",
// "logic defs", "action I/O").
struct FetchGap {
  std::string part;
  util::Error error;
};

// Gathers everything about one flow in five stages; the independent fetches of
// a stage run concurrently (at most six at once). Non-fatal failures (a step
// table that cannot be read, the definitions of the last stage) are added to
// `gaps`, in the order their stages ran.
util::Result<FlowData> FetchAllCtx(const util::Context& ctx, const Client& client, const std::string& sysID,
                                   ActionIO actionIO, const ProgressFunc& progress, std::vector<FetchGap>& gaps,
                                   RecordCopy copy = RecordCopy::FirstFound);

// The same, with each gap written to `warnings` as a line "Warning: <part>
// fetch error: <error>".
util::Result<FlowData> FetchAllCtx(const util::Context& ctx, const Client& client, const std::string& sysID,
                                   ActionIO actionIO, const ProgressFunc& progress, std::ostream& warnings);

// A gap as its warning says it, without the "Warning: " lead.
std::string GapText(const FetchGap& gap);

}  // namespace sn
