/*
 * Holds the fixed texts of each problem kind in one constant table whose row number is the kind's
 * enum value. InfoOf relies on that to find a row by plain indexing, and the assertion below the
 * table stops the build when the rows fall out of step with the enum. The passes in validate.cpp
 * attach a kind to each problem, SuggestFix takes the help of the row its rule names, and
 * ProblemKinds hands out the whole table for listing. Nothing is built at run time, so there is no
 * order of initialisation to respect.
 */
#include "schema/problem_kind.h"

#include <array>

namespace schema {

namespace {

using K = ProblemKind;

// To add a kind, put its row where the enumerator stands in ProblemKind; the two lists must match
// position by position. NameRequired is the fifth enumerator, value 4, and its row is kKinds[4]
// with code TV103. Code and name are typed by hand and no assertion compares them with the
// enumerator, so check them when copying a row. When a rule in suggest.cpp names a kind,
// SuggestFix returns its help word for word. NestingTooDeep spells out the limit of 50 in title
// and help, so both change with kMaxNestingDepth in validate.cpp.
constexpr ProblemKindInfo kKinds[] = {
    {K::YamlSyntax, "TV001", "YamlSyntax", "The file cannot be read as a flow definition",
     "Make the file readable YAML: one mapping, each value of the shape its key expects [§1.2]"},
    {K::UnknownKey, "TV002", "UnknownKey", "A key the language does not have (left out when reading)",
     "Correct the key's spelling or remove it; only the keys of the reference are read [§1]"},
    {K::SchemaVersionUnknown, "TV101", "SchemaVersionUnknown", "The schema version is not one this build knows",
     "Use a supported schema version (nebula) or leave 'schema' out [§1.1]"},
    {K::SysIdInvalid, "TV102", "SysIdInvalid", "The flow's sys_id is not 32 lower-case hexadecimal digits",
     "Write sys_id as 32 lower-case hexadecimal digits, or leave it out [§1]"},
    {K::NameRequired, "TV103", "NameRequired", "The flow has no name", "Add a 'name' field at the top level [§1]"},
    {K::TypeInvalid, "TV104", "TypeInvalid", "The type is neither flow nor subflow",
     "type must be 'flow' or 'subflow' [§1]"},
    {K::StatusInvalid, "TV105", "StatusInvalid", "The status is neither draft nor published",
     "status must be 'draft' or 'published' [§1]"},
    {K::RunAsInvalid, "TV106", "RunAsInvalid", "run_as is neither user nor system",
     "run_as must be 'user' or 'system' [§1]"},
    {K::AccessInvalid, "TV107", "AccessInvalid", "access is neither public nor package_private",
     "access must be 'public' or 'package_private' [§1]"},
    {K::PriorityInvalid, "TV108", "PriorityInvalid", "The priority is neither HIGH nor MEDIUM",
     "priority must be 'HIGH' or 'MEDIUM' [§1]"},
    {K::TriggerRequired, "TV201", "TriggerRequired", "A flow without a trigger",
     "Add a 'trigger' block with 'type' and 'table' fields [§2]"},
    {K::TriggerNotAllowed, "TV202", "TriggerNotAllowed", "A trigger on a subflow",
     "Remove the 'trigger' block; subflows use inputs instead [§1, §2]"},
    {K::TriggerTypeRequired, "TV203", "TriggerTypeRequired", "A trigger without a type",
     "Set trigger.type (e.g., record_created, daily, service_catalog) [§2.1]"},
    {K::TriggerTypeUnknown, "TV204", "TriggerTypeUnknown", "An unknown trigger type",
     "Use a known trigger type: record_created, record_updated, daily, service_catalog, etc. [§2.1]"},
    {K::TriggerTableRequired, "TV205", "TriggerTableRequired", "A record trigger without a table",
     "Add table to trigger (e.g., table: incident) [§2.1]"},
    {K::VariableNameRequired, "TV301", "VariableNameRequired", "An input, output or variable without a name",
     "Give each input, output and variable a 'name' field [§3]"},
    {K::VariableNamePattern, "TV302", "VariableNamePattern", "A variable name that is not lower snake case",
     "Variable names: lowercase, start with letter, underscores only [§3]"},
    {K::VariableNameDuplicate, "TV303", "VariableNameDuplicate", "A name used twice in one list of variables",
     "Each input/output/variable name must be unique [§3]"},
    {K::VariableTypeUnknown, "TV304", "VariableTypeUnknown", "An unknown variable type",
     "Use a valid SN type: string, integer, boolean, reference, table_name, glide_date_time, etc. [§3]"},
    {K::StageLabelRequired, "TV401", "StageLabelRequired", "A stage without a label",
     "Each stage needs a 'label' field [§4]"},
    {K::StageValueDuplicate, "TV402", "StageValueDuplicate", "A stage value used twice",
     "Each stage value must be unique [§4]"},
    {K::StageValueRequired, "TV403", "StageValueRequired", "A stage without a value",
     "Each stage needs a 'value' field [§4]"},
    {K::StageStepIdNotFound, "TV404", "StageStepIdNotFound", "A stage names a step id no top-level step has",
     "Use a step id defined at the top level of the steps list, or use an integer order number [§4]"},
    {K::StageStepIndexInvalid, "TV405", "StageStepIndexInvalid", "A stage step index below 1",
     "Stage step indices are 1-based order numbers [§4]"},
    {K::StepsRequired, "TV501", "StepsRequired", "No steps", "Add a 'steps' list with at least one step [§1]"},
    {K::StepTypeKeyMissing, "TV502", "StepTypeKeyMissing", "A step without a type key",
     "Each step needs exactly one of: action, subflow, if, for_each, etc. [§5.2]"},
    {K::StepTypeKeysSeveral, "TV503", "StepTypeKeysSeveral", "A step with several type keys",
     "Each step needs exactly one of: action, subflow, if, for_each, etc. [§5.2]"},
    {K::StepIdDuplicate, "TV504", "StepIdDuplicate", "A step id used twice",
     "Each step id must be unique across the flow [§5.1]"},
    {K::ActionUnknown, "TV505", "ActionUnknown", "A misspelt action alias",
     "Use a known alias (lookup_record, create_record, etc.) or the exact SN action type name [§5.3]"},
    {K::IfThenRequired, "TV506", "IfThenRequired", "An 'if' step without 'then'",
     "Add a 'then' list under the 'if' step [§5.5]"},
    {K::ElseIfConditionRequired, "TV507", "ElseIfConditionRequired", "An else_if without a condition",
     "Each else_if needs a 'condition' field [§5.5]"},
    {K::ElseIfThenRequired, "TV508", "ElseIfThenRequired", "An else_if without 'then'",
     "Each else_if needs a 'then' list [§5.5]"},
    {K::OperatorUnknown, "TV509", "OperatorUnknown", "An unknown condition operator",
     "Use a valid condition operator: =, !=, >, <, >=, <=, LIKE, STARTSWITH, IN, ISEMPTY, etc. [§5.5]"},
    {K::ForEachDoRequired, "TV510", "ForEachDoRequired", "A 'for_each' step without 'do'",
     "Add a 'do' list under the 'for_each' step [§5.6]"},
    {K::DoUntilDoRequired, "TV511", "DoUntilDoRequired", "A 'do_until' step without 'do'",
     "Add a 'do' list under the 'do_until' step [§5.7]"},
    {K::ParallelBranchesRequired, "TV512", "ParallelBranchesRequired", "A 'parallel' step without branches",
     "Add a 'branches' list (list of lists) [§5.8]"},
    {K::ParallelBranchEmpty, "TV513", "ParallelBranchEmpty", "An empty parallel branch",
     "Each parallel branch must contain at least one step [§5.8]"},
    {K::TryDoRequired, "TV514", "TryDoRequired", "A 'try' step without 'do'",
     "Add a 'do' list under the 'try' step [§5.9]"},
    {K::TryCatchRequired, "TV515", "TryCatchRequired", "A 'try' step without 'catch'",
     "Add a 'catch' list under the 'try' step [§5.9]"},
    {K::SetFlowVariablesInputsRequired, "TV516", "SetFlowVariablesInputsRequired",
     "A 'set_flow_variables' step without inputs", "Add variable assignments under 'inputs' [§5.13]"},
    {K::AssignOutputsInputsRequired, "TV517", "AssignOutputsInputsRequired", "An 'assign_outputs' step without inputs",
     "Add output assignments under 'inputs' [§5.14]"},
    {K::NestingTooDeep, "TV518", "NestingTooDeep", "Step lists nested more than 50 deep",
     "Nest step lists at most 50 deep; move the inner blocks into a subflow [§5.15]"},
    {K::PillRefUndefined, "TV601", "PillRefUndefined", "A data pill names a step id not defined before it",
     "Define a step with that id before referencing it [§6.2]"},
};

// The table is indexed by kind: each row must stand at its kind's place.
constexpr bool inKindOrder() {
  // Catches a swapped, repeated or forgotten row: leaving out TypeInvalid would move
  // StatusInvalid, value 6, to index 5, and the first mismatch ends the check. An enumerator added
  // in the middle without a row fails too, since later values grow by one while their rows stay.
  for (size_t i = 0; i < std::size(kKinds); ++i) {
    if (static_cast<size_t>(kKinds[i].kind) != i) return false;
  }
  // The loop sees only rows that exist, so a table cut short at its end would pass it; the count
  // closes that gap. PillRefUndefined has value 42, which demands 43 rows. The expression names
  // the last enumerator, so a kind appended after PillRefUndefined has to take its place here.
  return std::size(kKinds) == static_cast<size_t>(K::PillRefUndefined) + 1;
}
// Evaluated while compiling, so a table out of order never reaches InfoOf.
static_assert(inKindOrder(), "kKinds must list every ProblemKind once, in declaration order");

}  // namespace

// The span points at the constant table, so it stays valid for the life of the program and callers
// need not copy it.
std::span<const ProblemKindInfo> ProblemKinds() { return kKinds; }

// There is no range check: the assertion covers the enumerators up to PillRefUndefined, and a
// value cast from an integer beyond them would read outside the table. The reference, like the
// views in the row, refers to static data and may be kept.
const ProblemKindInfo& InfoOf(ProblemKind kind) { return kKinds[static_cast<size_t>(kind)]; }

}  // namespace schema
