#pragma once

#include <vector>

#include "model/flow.h"

namespace convert {

// Moves every Else If, Else and Catch of a list of siblings under the block it
// continues, when that block stands in the same list: an Else or Else If
// under the If its chain of ConnectedTo links leads to (through any Else Ifs),
// a Catch under its Try. The blocks are appended to copies of their owners'
// Children (Else blocks, then Else Ifs, then Catches); the model is not
// changed. Blocks whose owner is not in the list keep their place.
std::vector<model::StepPtr> attachContinuationBlocks(const std::vector<model::StepPtr>& steps);

// The children of an If split into its parts. Blocks that continue a nested
// If (directly or through its Else Ifs) go to a copy of that If among the then
// steps; every other Else If belongs to this If, and so does every other Else,
// a later one replacing an earlier one (`replacedElses`).
struct IfParts {
  std::vector<model::StepPtr> thenSteps;
  std::vector<model::StepPtr> elseIfs;
  std::vector<model::StepPtr> elseChildren;
  model::StepPtr elseBlock;  // the Else whose children are elseChildren
  std::vector<model::StepPtr> replacedElses;
};
IfParts partitionIfChildren(const std::vector<model::StepPtr>& children);

// The children of a Try split into its body and the children of its Catch;
// a Catch that continues a nested Try goes to a copy of that Try.
struct TryParts {
  std::vector<model::StepPtr> doSteps;
  std::vector<model::StepPtr> catchChildren;
  model::StepPtr catchBlock;  // the Catch whose children are catchChildren
  std::vector<model::StepPtr> replacedCatches;
};
TryParts partitionTryChildren(const std::vector<model::StepPtr>& children);

}  // namespace convert
