#pragma once

#include <span>
#include <string_view>

namespace schema {

// Every kind of problem a check of a definition file reports. Each has a
// stable code (ProblemKindInfo::code) that reports and CI tools key on.
enum class ProblemKind {
  YamlSyntax,
  UnknownKey,
  SchemaVersionUnknown,
  SysIdInvalid,
  NameRequired,
  TypeInvalid,
  StatusInvalid,
  RunAsInvalid,
  AccessInvalid,
  PriorityInvalid,
  TriggerRequired,
  TriggerNotAllowed,
  TriggerTypeRequired,
  TriggerTypeUnknown,
  TriggerTableRequired,
  VariableNameRequired,
  VariableNamePattern,
  VariableNameDuplicate,
  VariableTypeUnknown,
  StageLabelRequired,
  StageValueDuplicate,
  StageValueRequired,
  StageStepIdNotFound,
  StageStepIndexInvalid,
  StepsRequired,
  StepTypeKeyMissing,
  StepTypeKeysSeveral,
  StepIdDuplicate,
  ActionUnknown,
  IfThenRequired,
  ElseIfConditionRequired,
  ElseIfThenRequired,
  OperatorUnknown,
  ForEachDoRequired,
  DoUntilDoRequired,
  ParallelBranchesRequired,
  ParallelBranchEmpty,
  TryDoRequired,
  TryCatchRequired,
  SetFlowVariablesInputsRequired,
  AssignOutputsInputsRequired,
  NestingTooDeep,
  PillRefUndefined,
};

struct ProblemKindInfo {
  ProblemKind kind;
  // "TV103": the hundreds name the reference's section (0 reading, 1 header,
  // 2 trigger, 3 variables, 4 stages, 5 steps, 6 data pills). Never reused
  // or renumbered: CI tools key their baselines on it.
  std::string_view code;
  std::string_view name;   // "NameRequired"
  std::string_view title;  // one line saying what is wrong
  // How to fix it, citing the reference's section ("[§1]"). SuggestFix gives
  // it as the suggestion of the messages its rules send to this kind; the
  // kinds no rule names (an unreadable file, an unknown schema, ...) show it
  // only in the rule lists of reports.
  std::string_view help;
};

// The table of kinds, in code order.
std::span<const ProblemKindInfo> ProblemKinds();
const ProblemKindInfo& InfoOf(ProblemKind kind);

}  // namespace schema
