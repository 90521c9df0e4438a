/*
 * Declares the step tree of a flow and the function that builds it from instance records, their
 * definitions and the data pills.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/flow.h"
#include "sn/records.h"

namespace model {

using ActionTypeDefs = std::map<std::string, std::shared_ptr<sn::SNActionTypeDefinition>>;
using LogicDefs = std::map<std::string, std::shared_ptr<sn::SNFlowLogicDefinition>>;

struct StepTree {
  std::vector<StepPtr> Roots;
  // Empty when the flow has no Top Level Try; that block gets no step of its own in Roots.
  std::string TopLevelTryUIID;
};

// Builds the nested, ordered step tree from the three instance lists.
StepTree buildStepTree(const std::vector<sn::SNActionInstance>& actions,
                       const std::vector<sn::SNSubFlowInstance>& subflows, const std::vector<sn::SNFlowLogic>& logic,
                       const ActionTypeDefs& actionTypes, const LogicDefs& logicDefs,
                       const std::vector<DataPill>& pills);

}  // namespace model
