/*
 * Answers what a step type is called and which nested lists it holds, from one constant table
 * indexed by the enum value. TypeInfo goes from type to row by index; FindStepType and
 * FindStepTypeTitled go from text to row by a scan over StepTypes, which leaves out the None row.
 */
#include "schema/step_type.h"

#include <algorithm>
#include <array>

namespace schema {

namespace {

using B = StepBlocks;
using T = StepType;

// Rows in the order of the enum, None first. Constant-initialised, so other
// files may read it while they are initialised themselves.
constexpr std::array<StepTypeInfo, 13> kTypes = {{
    {T::None, "", "", B::None},
    {T::Action, "action", "Action", B::None},
    {T::Subflow, "subflow", "Subflow", B::None},
    {T::If, "if", "If", B::IfElse},
    {T::ForEach, "for_each", "For Each", B::Loop},
    {T::DoUntil, "do_until", "Do Until", B::Loop},
    {T::Parallel, "parallel", "Parallel", B::Branches},
    {T::Try, "try", "Try", B::TryCatch},
    {T::Wait, "wait", "Wait", B::None},
    {T::Decision, "decision", "Decision", B::None},
    {T::End, "end", "End", B::None},
    {T::SetFlowVariables, "set_flow_variables", "Set Flow Variables", B::None},
    {T::AssignOutputs, "assign_outputs", "Assign Outputs", B::None},
}};

constexpr bool rowsInEnumOrder() {
  for (size_t i = 0; i < kTypes.size(); ++i) {
    // Also catches a missing row: the array's size is fixed at 13, so the unfilled last element
    // has type None, value 0, not 12.
    if (static_cast<size_t>(kTypes[i].type) != i) return false;
  }
  return true;
}
static_assert(rowsInEnumOrder(), "the rows of kTypes follow the order of StepType");

}  // namespace

// Dropping row 0 keeps None's blank key and title out of both searches.
std::span<const StepTypeInfo> StepTypes() { return std::span(kTypes).subspan(1); }

const StepTypeInfo& TypeInfo(StepType type) {
  const auto n = static_cast<size_t>(type);
  // A value outside the enum falls back to None's row.
  return n < kTypes.size() ? kTypes[n] : kTypes[0];
}

const StepTypeInfo* FindStepType(std::string_view key) {
  const auto types = StepTypes();
  const auto it = std::find_if(types.begin(), types.end(), [&](const StepTypeInfo& t) { return t.key == key; });
  return it == types.end() ? nullptr : &*it;
}

const StepTypeInfo* FindStepTypeTitled(std::string_view title) {
  const auto types = StepTypes();
  const auto it = std::find_if(types.begin(), types.end(), [&](const StepTypeInfo& t) { return t.title == title; });
  return it == types.end() ? nullptr : &*it;
}

}  // namespace schema
