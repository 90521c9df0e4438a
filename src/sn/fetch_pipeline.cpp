#include "sn/fetch_pipeline.h"

#include <algorithm>
#include <set>
#include <thread>
#include <unordered_set>

#include "sn/fetchers.h"
#include "sn/processflow.h"
#include "sn/table_query.h"

namespace sn {

namespace {

// Runs every task on its own thread and waits for all of them.
void runConcurrently(std::vector<std::function<void()>> tasks) {
  std::vector<std::thread> threads;
  threads.reserve(tasks.size());
  for (auto& t : tasks) threads.emplace_back(std::move(t));
  for (auto& th : threads) th.join();
}

// Keeps rows with an empty ui id and the first row of every other ui id.
template <class T>
void dropDuplicateSteps(std::vector<T>& rows) {
  std::unordered_set<std::string> seen;
  std::vector<T> kept;
  kept.reserve(rows.size());
  for (auto& r : rows) {
    const std::string& id = r.UIID.Value;
    if (!id.empty() && !seen.insert(id).second) continue;
    kept.push_back(std::move(r));
  }
  rows = std::move(kept);
}

// The concurrent fetches of stage 2, the most of any stage.
constexpr size_t kStage2Tasks = 6;

void report(const ProgressFunc& progress, int stage, const char* message) {
  if (progress) progress(stage, kFetchStages, message);
}

// The fetch of one flow: what every stage reads, and what they gather.
struct FlowFetch {
  const util::Context& ctx;
  const Client& client;
  const std::string& sysID;
  std::vector<FetchGap>& gaps;
  FlowData data;
  std::string latestSnapshot;  // the flow's latest snapshot, empty when it has none
  IDList extraIDs;             // the snapshots whose rows also count as the flow's
  RecordCopy copy = RecordCopy::FirstFound;
};

// Stage 1: the flow record. Stage 2's workers find their connections set up
// beside the first one instead of each waiting for its own.
util::Status fetchFlowRecord(FlowFetch& f) {
  f.client.Http().OpenSpareConnections(kStage2Tasks - 1);
  auto flow = FetchFlowCtx(f.ctx, f.client, f.sysID);
  if (!flow) return flow.error().Wrap("fetch flow record");
  f.data.Flow = std::make_shared<SNFlow>(std::move(*flow));
  f.latestSnapshot = f.data.Flow->LatestSnapshot.Value;
  std::set<std::string> seen{f.sysID};
  for (const std::string& id : {f.latestSnapshot, f.data.Flow->MasterSnapshot.Value}) {
    if (!id.empty() && seen.insert(id).second) f.extraIDs.push_back(id);
  }
  return {};
}

// Stage 2: steps, triggers, snapshot and the processflow view, concurrently.
util::Status fetchStepsAndTriggers(FlowFetch& f) {
  const util::Context& ctx = f.ctx;
  const Client& client = f.client;
  FlowData& data = f.data;
  std::optional<util::Result<std::optional<SNFlowSnapshot>>> snapshot;
  std::optional<util::Result<std::vector<SNTriggerInstance>>> triggers;
  std::optional<util::Result<ProcessFlowResponse>> processFlow;
  const std::string remoteTrigger = data.Flow->RemoteTriggerID.Value;
  // One slot per step fetcher, in the order their warnings are written.
  TableFailures actionFailures, subFlowFailures, logicFailures;
  runConcurrently({
      [&] { snapshot = FetchFlowSnapshotCtx(ctx, client, f.latestSnapshot); },
      [&] { triggers = FetchTriggersCtx(ctx, client, f.sysID, remoteTrigger, f.extraIDs); },
      [&] {
        data.ActionInstances = FetchActionInstancesCtx(ctx, client, f.sysID, f.extraIDs, &actionFailures, f.copy);
      },
      [&] {
        data.SubFlowInstances = FetchSubFlowInstancesCtx(ctx, client, f.sysID, f.extraIDs, &subFlowFailures, f.copy);
      },
      [&] { data.FlowLogic = FetchFlowLogicCtx(ctx, client, f.sysID, f.extraIDs, &logicFailures, f.copy); },
      // Cancelled with the command like every other request of the stage.
      [&] { processFlow = FetchProcessFlowCtx(ctx, client, f.sysID); },
  });
  client.Http().CloseSpareConnections();
  if (!*snapshot) return snapshot->error();
  if (!*triggers) return triggers->error();
  if (snapshot->value()) data.Snapshot = std::make_shared<SNFlowSnapshot>(std::move(*snapshot->value()));
  data.Triggers = std::move(triggers->value());
  // The processflow view is optional: many instances do not offer it, so its
  // failures stay silent.
  if (*processFlow) {
    data.ProcessFlow = std::make_shared<ProcessFlowData>(std::move(processFlow->value().Result.Data));
  }
  if (auto err = ctx.Err()) return *err;
  // A step table that could not be read would otherwise show as missing steps.
  for (const TableFailures* failures : {&actionFailures, &subFlowFailures, &logicFailures}) {
    for (const TableFailure& failure : *failures) {
      f.gaps.push_back({failure.table, failure.error});
    }
  }
  return {};
}

// Stage 3: inputs, outputs and variables, concurrently.
util::Status fetchInputsOutputsVariables(FlowFetch& f) {
  std::optional<util::Result<std::vector<SNFlowInput>>> inputs;
  std::optional<util::Result<std::vector<SNFlowOutput>>> outputs;
  std::optional<util::Result<std::vector<SNFlowVariable>>> variables;
  runConcurrently({
      [&] { inputs = FetchFlowInputsCtx(f.ctx, f.client, f.sysID, f.latestSnapshot); },
      [&] { outputs = FetchFlowOutputsCtx(f.ctx, f.client, f.sysID, f.latestSnapshot); },
      [&] { variables = FetchFlowVariablesCtx(f.ctx, f.client, f.sysID, f.latestSnapshot); },
  });
  if (!*inputs) return inputs->error();
  if (!*outputs) return outputs->error();
  if (!*variables) return variables->error();
  f.data.Inputs = std::move(inputs->value());
  f.data.Outputs = std::move(outputs->value());
  f.data.Variables = std::move(variables->value());
  if (auto err = f.ctx.Err()) return *err;
  return {};
}

// Moves the flow's own rows before its snapshots', keeping each group's order.
template <class T, class Owner>
void ownRowsFirst(std::vector<T>& rows, const std::string& flowID, Owner owner) {
  std::stable_partition(rows.begin(), rows.end(), [&](const T& r) { return owner(r).Value == flowID; });
}

// Stage 4: a step present in both table generations keeps its "_v2" row;
// for the working copy, a record of the flow's own comes before its
// snapshot's copy, whatever the order they were read in.
void processFlowStructure(FlowData& data, const std::string& flowID, RecordCopy copy) {
  if (copy == RecordCopy::WorkingCopy) {
    // The step tables put the flow's own rows first in each generation.
    auto flowOf = [](const auto& r) -> const DisplayValue& { return r.Flow; };
    auto modelOf = [](const auto& r) -> const DisplayValue& { return r.ModelID; };
    ownRowsFirst(data.Triggers, flowID, flowOf);
    ownRowsFirst(data.Inputs, flowID, modelOf);
    ownRowsFirst(data.Outputs, flowID, modelOf);
    ownRowsFirst(data.Variables, flowID, modelOf);
  }
  dropDuplicateSteps(data.ActionInstances);
  dropDuplicateSteps(data.SubFlowInstances);
  dropDuplicateSteps(data.FlowLogic);
}

// The action types the flow's actions use, each once, in their order.
IDList actionTypeIDs(const std::vector<SNActionInstance>& actions) {
  IDList ids;
  std::unordered_set<std::string> seen;
  for (const auto& a : actions) {
    if (!a.ActionType.Value.empty() && seen.insert(a.ActionType.Value).second) ids.push_back(a.ActionType.Value);
  }
  return ids;
}

// The records whose input and output schemas describe the flow's actions: the
// action types, then the compiled snapshots not among them.
IDList actionModelIDs(const IDList& typeIDs, const std::vector<SNActionInstance>& actions) {
  IDList ids = typeIDs;
  std::unordered_set<std::string> seen(typeIDs.begin(), typeIDs.end());
  for (const auto& a : actions) {
    if (!a.CompiledSnapshot.Value.empty() && seen.insert(a.CompiledSnapshot.Value).second) {
      ids.push_back(a.CompiledSnapshot.Value);
    }
  }
  return ids;
}

// Stage 5: definitions; failures here only cost rows.
void fetchDefinitions(FlowFetch& f, ActionIO actionIO) {
  const util::Context& ctx = f.ctx;
  const Client& client = f.client;
  FlowData& data = f.data;
  const bool withIO = actionIO == ActionIO::Fetch;
  const IDList typeIDs = actionTypeIDs(data.ActionInstances);
  const IDList modelIDs = withIO ? actionModelIDs(typeIDs, data.ActionInstances) : IDList{};
  std::optional<util::Result<std::vector<SNActionTypeDefinition>>> actionTypes;
  std::optional<util::Result<std::vector<SNFlowLogicDefinition>>> logicDefs;
  std::optional<util::Result<std::vector<SNActionInput>>> actionInputs;
  std::optional<util::Result<std::vector<SNActionOutput>>> actionOutputs;
  std::vector<std::function<void()>> tasks{
      [&] { actionTypes = FetchActionTypeDefinitionsCtx(ctx, client, typeIDs); },
      [&] {
        logicDefs = queryAllPages<SNFlowLogicDefinition>(ctx, client, "sys_hub_flow_logic_definition",
                                                         {{"sysparm_limit", "100"}});
      },
  };
  if (withIO) {
    tasks.push_back([&] { actionInputs = FetchActionInputsCtx(ctx, client, modelIDs); });
    tasks.push_back([&] { actionOutputs = FetchActionOutputsCtx(ctx, client, modelIDs); });
  }
  runConcurrently(std::move(tasks));

  std::vector<FetchGap>& gaps = f.gaps;
  if (!*actionTypes) {
    gaps.push_back({"action type defs", actionTypes->error()});
  } else {
    for (auto& d : actionTypes->value()) {
      const std::string id = d.SysID.Value;
      data.ActionTypes[id] = std::make_shared<SNActionTypeDefinition>(std::move(d));
    }
  }
  if (!*logicDefs) {
    gaps.push_back({"logic defs", logicDefs->error()});
  } else {
    for (auto& d : logicDefs->value()) {
      const std::string id = d.SysID.Value;
      data.FlowLogicDefs[id] = std::make_shared<SNFlowLogicDefinition>(std::move(d));
    }
  }
  if (withIO) {
    if (!*actionInputs) {
      gaps.push_back({"action I/O", actionInputs->error()});
    } else {
      data.ActionInputs = std::move(actionInputs->value());
    }
    if (!*actionOutputs) {
      gaps.push_back({"action I/O", actionOutputs->error()});
    } else {
      data.ActionOutputs = std::move(actionOutputs->value());
    }
  }
}

}  // namespace

util::Result<FlowData> FetchAllCtx(const util::Context& ctx, const Client& client, const std::string& sysID,
                                   ActionIO actionIO, const ProgressFunc& progress, std::vector<FetchGap>& gaps,
                                   RecordCopy copy) {
  FlowFetch f{ctx, client, sysID, gaps, {}, {}, {}, copy};
  report(progress, 1, "Fetching flow record...");
  if (auto s = fetchFlowRecord(f); !s) return s.error();
  report(progress, 2, "Fetching steps, triggers, logic, snapshot...");
  if (auto s = fetchStepsAndTriggers(f); !s) return s.error();
  report(progress, 3, "Fetching inputs, outputs, variables...");
  if (auto s = fetchInputsOutputsVariables(f); !s) return s.error();
  report(progress, 4, "Processing flow structure...");
  processFlowStructure(f.data, sysID, copy);
  report(progress, 5, "Fetching action type + logic definitions...");
  fetchDefinitions(f, actionIO);
  return std::move(f.data);
}

util::Result<FlowData> FetchAllCtx(const util::Context& ctx, const Client& client, const std::string& sysID,
                                   ActionIO actionIO, const ProgressFunc& progress, std::ostream& warnings) {
  std::vector<FetchGap> gaps;
  auto data = FetchAllCtx(ctx, client, sysID, actionIO, progress, gaps);
  for (const FetchGap& g : gaps) warnings << "Warning: " << GapText(g) << "\n";
  warnings.flush();
  return data;
}

std::string GapText(const FetchGap& gap) { return gap.part + " fetch error: " + gap.error.message(); }

}  // namespace sn
