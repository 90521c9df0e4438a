/*
 * Turns the text of a validation error into a short fix by searching it for known phrases.
 * SuggestFix walks kRules from the top, and the first rule that fits leads through its kind to the
 * help text in the problem table, so the wording of fixes lives there and only the phrases live
 * here. suggestionTexts lists the same help texts without matching anything.
 */
#include "schema/suggest.h"
#include "schema/suggest_detail.h"

#include <initializer_list>
#include <string_view>

#include "schema/problem_kind.h"

namespace schema {

namespace {
// The rules are tried in order on the message text; the first whose
// substrings all occur gives its kind's help. The order decides, so some
// messages meet a rule of a neighbouring kind (an input's "name is required"
// gets the flow name's fix).
struct Rule {
  std::initializer_list<const char*> all;  // every substring must occur
  std::initializer_list<const char*> any;  // and one of these, when given
  ProblemKind kind;                        // whose help is the suggestion
};

// The phrases are parts of the messages that validate.cpp composes, matched case for case;
// rewording a message there without changing the phrase here loses its fix. The unknown type rule
// also needs a list prefix, so "input[2]: unknown type" fits while the same words without input[,
// output[ or variable[ do not.
const Rule kRules[] = {
    {{"name is required"}, {}, ProblemKind::NameRequired},
    {{"type must be 'flow' or 'subflow'"}, {}, ProblemKind::TypeInvalid},
    {{"status must be 'draft' or 'published'"}, {}, ProblemKind::StatusInvalid},
    {{"run_as must be 'user' or 'system'"}, {}, ProblemKind::RunAsInvalid},
    {{"access must be 'public' or 'package_private'"}, {}, ProblemKind::AccessInvalid},
    {{"priority must be"}, {}, ProblemKind::PriorityInvalid},
    {{"trigger is required"}, {}, ProblemKind::TriggerRequired},
    {{"trigger is not allowed"}, {}, ProblemKind::TriggerNotAllowed},
    {{"trigger.type is required"}, {}, ProblemKind::TriggerTypeRequired},
    {{"trigger.table is required"}, {}, ProblemKind::TriggerTableRequired},
    {{"not a known trigger type"}, {}, ProblemKind::TriggerTypeUnknown},
    {{"must match ^[a-z][a-z0-9_]*$"}, {}, ProblemKind::VariableNamePattern},
    {{"duplicate name"}, {}, ProblemKind::VariableNameDuplicate},
    {{"unknown type"}, {"input[", "output[", "variable["}, ProblemKind::VariableTypeUnknown},
    {{"stages", "label is required"}, {}, ProblemKind::StageLabelRequired},
    {{"stages", "value is required"}, {}, ProblemKind::StageValueRequired},
    {{"stages", "duplicate value"}, {}, ProblemKind::StageValueDuplicate},
    {{"step index must be >= 1"}, {}, ProblemKind::StageStepIndexInvalid},
    {{"step id", "not found in top-level steps"}, {}, ProblemKind::StageStepIdNotFound},
    {{"steps list is required"}, {}, ProblemKind::StepsRequired},
    {{"unknown action"}, {}, ProblemKind::ActionUnknown},
    {{"must have exactly one type key"}, {}, ProblemKind::StepTypeKeyMissing},
    {{"duplicate step id"}, {}, ProblemKind::StepIdDuplicate},
    {{"'if' step requires 'then'"}, {}, ProblemKind::IfThenRequired},
    {{"else_if", "condition is required"}, {}, ProblemKind::ElseIfConditionRequired},
    {{"else_if", "'then' block is required"}, {}, ProblemKind::ElseIfThenRequired},
    {{"'for_each' step requires 'do'"}, {}, ProblemKind::ForEachDoRequired},
    {{"'do_until' step requires 'do'"}, {}, ProblemKind::DoUntilDoRequired},
    {{"'parallel' step requires 'branches'"}, {}, ProblemKind::ParallelBranchesRequired},
    {{"branch must not be empty"}, {}, ProblemKind::ParallelBranchEmpty},
    {{"'try' step requires 'do'"}, {}, ProblemKind::TryDoRequired},
    {{"'try' step requires 'catch'"}, {}, ProblemKind::TryCatchRequired},
    {{"'set_flow_variables' requires 'inputs'"}, {}, ProblemKind::SetFlowVariablesInputsRequired},
    {{"'assign_outputs' requires 'inputs'"}, {}, ProblemKind::AssignOutputsInputsRequired},
    {{"unknown operator"}, {}, ProblemKind::OperatorUnknown},
    {{"refers to undefined step id"}, {}, ProblemKind::PillRefUndefined},
};
}  // namespace

// The message "stages[0]: label is required" fails the earlier rules, then holds both phrases of
// the StageLabelRequired rule and gets that kind's help.
std::string SuggestFix(const std::string& error) {
  for (const auto& rule : kRules) {
    bool ok = true;
    for (const char* part : rule.all) ok = ok && error.find(part) != std::string::npos;
    // An empty list means no further demand; without the size test anyFound would stay false and
    // reject each rule that has none.
    if (ok && rule.any.size() > 0) {
      bool anyFound = false;
      for (const char* part : rule.any) anyFound = anyFound || error.find(part) != std::string::npos;
      ok = anyFound;
    }
    if (ok) return std::string(InfoOf(rule.kind).help);
  }
  // Reached by messages such as the one for an unknown schema version, which no rule covers.
  return "";
}

std::vector<std::string> detail::suggestionTexts() {
  std::vector<std::string> texts;
  // One entry per rule, so a kind without a rule is absent and a kind with two would appear twice.
  for (const auto& rule : kRules) texts.emplace_back(InfoOf(rule.kind).help);
  return texts;
}

}  // namespace schema
