#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace schema {

// A step's type: which type key ("action", "if", ...) the document gives it.
// The order is the table's: the order of the keys in a written step, and the
// order that decides which type a step with several type keys is read as.
enum class StepType : uint8_t {
  None,  // no type key
  Action,
  Subflow,
  If,
  ForEach,
  DoUntil,
  Parallel,
  Try,
  Wait,
  Decision,
  End,
  SetFlowVariables,
  AssignOutputs,
};

// The nested step lists a type holds in the document.
enum class StepBlocks : uint8_t {
  None,      // holds no steps
  IfElse,    // then, else_if, else
  Loop,      // do
  TryCatch,  // do, catch
  Branches,  // branches
};

// One row of the table of step types.
struct StepTypeInfo {
  StepType type;
  std::string_view key;  // the document key: "for_each"
  // The words for the type ("For Each"), which are also the name the flow
  // model gives the step kind it stands for (model::String); a test holds
  // the two to each other, since schema does not see the model.
  std::string_view title;
  StepBlocks blocks;
};

// Every type but None, in the table's order.
std::span<const StepTypeInfo> StepTypes();
// The row of `type`; None's row has an empty key and title and no blocks.
const StepTypeInfo& TypeInfo(StepType type);
// The type whose document key is `key`, or null.
const StepTypeInfo* FindStepType(std::string_view key);
// The type whose title is `title` (a flow model step kind's name), or null.
const StepTypeInfo* FindStepTypeTitled(std::string_view title);

}  // namespace schema
