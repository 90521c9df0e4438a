#include "sn/fetch_pipeline.h"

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

}  // namespace

util::Result<FlowData> FetchAllCtx(const util::Context& ctx, const Client& client,
                                   const std::string& sysID, bool includeActionIO,
                                   const ProgressFunc& progress, std::ostream& warnings) {
  FlowData data;

  // Stage 1: the flow record. Stage 2's workers find their connections set up
  // beside the first one instead of each waiting for its own.
  report(progress, 1, "Fetching flow record...");
  client.Http().OpenSpareConnections(kStage2Tasks - 1);
  auto flow = FetchFlowCtx(ctx, client, sysID);
  if (!flow) return flow.error().Wrap("fetch flow record");
  data.Flow = std::make_shared<SNFlow>(std::move(*flow));

  const std::string latest = data.Flow->LatestSnapshot.Value;
  IDList extraIDs;
  {
    std::set<std::string> seen{sysID};
    for (const std::string& id : {latest, data.Flow->MasterSnapshot.Value}) {
      if (!id.empty() && seen.insert(id).second) extraIDs.push_back(id);
    }
  }

  // Stage 2: steps, triggers, snapshot and the processflow view, concurrently.
  report(progress, 2, "Fetching steps, triggers, logic, snapshot...");
  std::optional<util::Result<std::optional<SNFlowSnapshot>>> snapshot;
  std::optional<util::Result<std::vector<SNTriggerInstance>>> triggers;
  std::optional<util::Result<ProcessFlowResponse>> processFlow;
  const std::string remoteTrigger = data.Flow->RemoteTriggerID.Value;
  // One slot per step fetcher, in the order their warnings are written.
  TableFailures actionFailures, subFlowFailures, logicFailures;
  runConcurrently({
      [&] { snapshot = FetchFlowSnapshotCtx(ctx, client, latest); },
      [&] { triggers = FetchTriggersCtx(ctx, client, sysID, remoteTrigger, extraIDs); },
      [&] {
        data.ActionInstances = FetchActionInstancesCtx(ctx, client, sysID, extraIDs, &actionFailures);
      },
      [&] {
        data.SubFlowInstances =
            FetchSubFlowInstancesCtx(ctx, client, sysID, extraIDs, &subFlowFailures);
      },
      [&] { data.FlowLogic = FetchFlowLogicCtx(ctx, client, sysID, extraIDs, &logicFailures); },
      // Cancelled with the command like every other request of the stage.
      [&] { processFlow = FetchProcessFlowCtx(ctx, client, sysID); },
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
    for (const TableFailure& f : *failures) {
      warnings << "Warning: " << f.table << " fetch error: " << f.error.message() << "\n";
    }
  }

  // Stage 3: inputs, outputs and variables, concurrently.
  report(progress, 3, "Fetching inputs, outputs, variables...");
  std::optional<util::Result<std::vector<SNFlowInput>>> inputs;
  std::optional<util::Result<std::vector<SNFlowOutput>>> outputs;
  std::optional<util::Result<std::vector<SNFlowVariable>>> variables;
  runConcurrently({
      [&] { inputs = FetchFlowInputsCtx(ctx, client, sysID, latest); },
      [&] { outputs = FetchFlowOutputsCtx(ctx, client, sysID, latest); },
      [&] { variables = FetchFlowVariablesCtx(ctx, client, sysID, latest); },
  });
  if (!*inputs) return inputs->error();
  if (!*outputs) return outputs->error();
  if (!*variables) return variables->error();
  data.Inputs = std::move(inputs->value());
  data.Outputs = std::move(outputs->value());
  data.Variables = std::move(variables->value());
  if (auto err = ctx.Err()) return *err;

  // Stage 4: a step present in both table generations keeps its "_v2" row.
  report(progress, 4, "Processing flow structure...");
  dropDuplicateSteps(data.ActionInstances);
  dropDuplicateSteps(data.SubFlowInstances);
  dropDuplicateSteps(data.FlowLogic);

  // Stage 5: definitions; failures here only cost rows.
  report(progress, 5, "Fetching action type + logic definitions...");
  IDList actionTypeIDs;
  {
    std::unordered_set<std::string> seen;
    for (const auto& a : data.ActionInstances) {
      if (!a.ActionType.Value.empty() && seen.insert(a.ActionType.Value).second) {
        actionTypeIDs.push_back(a.ActionType.Value);
      }
    }
  }
  IDList modelIDs;
  if (includeActionIO) {
    modelIDs = actionTypeIDs;
    std::unordered_set<std::string> seen(actionTypeIDs.begin(), actionTypeIDs.end());
    for (const auto& a : data.ActionInstances) {
      if (!a.CompiledSnapshot.Value.empty() && seen.insert(a.CompiledSnapshot.Value).second) {
        modelIDs.push_back(a.CompiledSnapshot.Value);
      }
    }
  }
  std::optional<util::Result<std::vector<SNActionTypeDefinition>>> actionTypes;
  std::optional<util::Result<std::vector<SNFlowLogicDefinition>>> logicDefs;
  std::optional<util::Result<std::vector<SNActionInput>>> actionInputs;
  std::optional<util::Result<std::vector<SNActionOutput>>> actionOutputs;
  std::vector<std::function<void()>> tasks{
      [&] { actionTypes = FetchActionTypeDefinitionsCtx(ctx, client, actionTypeIDs); },
      [&] {
        logicDefs = queryAllPages<SNFlowLogicDefinition>(
            ctx, client, "sys_hub_flow_logic_definition", {{"sysparm_limit", "100"}});
      },
  };
  if (includeActionIO) {
    tasks.push_back([&] { actionInputs = FetchActionInputsCtx(ctx, client, modelIDs); });
    tasks.push_back([&] { actionOutputs = FetchActionOutputsCtx(ctx, client, modelIDs); });
  }
  runConcurrently(std::move(tasks));

  if (!*actionTypes) {
    warnings << "Warning: action type defs fetch error: " << actionTypes->error().message() << "\n";
  } else {
    for (auto& d : actionTypes->value()) {
      const std::string id = d.SysID.Value;
      data.ActionTypes[id] = std::make_shared<SNActionTypeDefinition>(std::move(d));
    }
  }
  if (!*logicDefs) {
    warnings << "Warning: logic defs fetch error: " << logicDefs->error().message() << "\n";
  } else {
    for (auto& d : logicDefs->value()) {
      const std::string id = d.SysID.Value;
      data.FlowLogicDefs[id] = std::make_shared<SNFlowLogicDefinition>(std::move(d));
    }
  }
  if (includeActionIO) {
    if (!*actionInputs) {
      warnings << "Warning: action I/O fetch error: " << actionInputs->error().message() << "\n";
    } else {
      data.ActionInputs = std::move(actionInputs->value());
    }
    if (!*actionOutputs) {
      warnings << "Warning: action I/O fetch error: " << actionOutputs->error().message() << "\n";
    } else {
      data.ActionOutputs = std::move(actionOutputs->value());
    }
  }
  warnings.flush();
  return data;
}

}  // namespace sn
