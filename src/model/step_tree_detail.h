#pragma once

// The steps of building the step tree, reachable for tests.

#include <string>

#include "model/step_tree.h"

namespace model::detail {

std::string resolveLogicDefName(const sn::SNFlowLogic& rec, const LogicDefs& logicDefs);
StepKind classifyLogicDefinition(const std::string& name);
std::string inferContainerOrder(const std::string& order);

}  // namespace model::detail
