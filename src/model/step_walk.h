#pragma once

#include <functional>
#include <vector>

#include "model/flow.h"

namespace model {

// Visits every step of a tree depth-first, a step before its children.
void ForEachStep(std::vector<StepPtr>& steps, const std::function<void(Step&)>& fn);

}  // namespace model
