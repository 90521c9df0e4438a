#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sn/client.h"
#include "util/context.h"

namespace sn {

struct PFParameter {
  std::string Label, Name, Type, TypeLabel;
  bool Mandatory = false;
  std::string Reference;
};

struct PFInput {
  std::string Name, Value, DisplayValue;
  bool ScriptActive = false;
  std::optional<nlohmann::json> Script;  // any JSON value; absent for a missing or null member
  std::string Label, InternalType;
  bool Mandatory = false;
  int64_t Order = 0;
  PFParameter Parameter;
};

// The action, flow-logic and subflow instances share one shape but stay distinct types.
struct PFInstanceBase {
  std::string ID, UIUniqueIdentifier, Name, Order;
  std::vector<PFInput> Inputs;
};
struct PFActionInstance : PFInstanceBase {};
struct PFFlowLogicInstance : PFInstanceBase {};
struct PFSubFlowInstance : PFInstanceBase {};

struct PFTriggerInstance {
  std::string ID, Name, Type, TriggerType, TriggerDefinitionID, FlowSysID, Comment;
  std::vector<PFInput> Inputs;
};

struct PFStage {
  std::string ID, StageID, Label, Value;
  int64_t Order = 0;
  std::vector<int64_t> ComponentIndexes;
  bool AlwaysShow = false;
};

struct ProcessFlowData {
  std::string ID, Name;
  std::vector<PFActionInstance> ActionInstances;
  std::vector<PFFlowLogicInstance> FlowLogicInstances;
  std::vector<PFSubFlowInstance> SubFlowInstances;
  std::vector<PFTriggerInstance> TriggerInstances;
  std::map<std::string, PFStage> Stages;  // key order carries no meaning
};

struct ProcessFlowResponse {
  struct ResultT {
    ProcessFlowData Data;
  } Result;
};

// Decodes a processflow answer; a member of the wrong JSON type fails the whole answer.
util::Result<ProcessFlowResponse> DecodeProcessFlowResponse(std::string_view body);

// Reads the designer's view of one flow. Not retried; bounded by a 60-second
// deadline and ended at once when `ctx` is cancelled.
util::Result<ProcessFlowResponse> FetchProcessFlowCtx(const util::Context& ctx, const Client& c,
                                                      const std::string& flowID);

}  // namespace sn
