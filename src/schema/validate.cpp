/*
 * Checks a parsed flow definition and reports each broken rule as a message with its kind and
 * place, going on after an error instead of stopping at the first. structural covers the header,
 * trigger, variables, stages and the shape of the step tree; pillRefs follows the steps in order
 * to see that each data pill names a step id already met. Each pass collects into its own Errors.
 * Validate and ValidatePillRefs return the bare messages of one pass, while Problems joins both
 * and then adds suggestions, which are found from the message text.
 */
#include "schema/validate.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "schema/id_set.h"
#include "schema/nearest_name.h"
#include "schema/suggest.h"
#include "schema/validate_detail.h"
#include "schema/vocabulary.h"
#include "util/text.h"

namespace schema {

namespace {

// Each error with the place in the document it is about.
struct Errors {
  std::vector<Problem> list;
  void add(ProblemKind kind, const SourcePos& pos, std::string message) {
    list.push_back(Problem{std::move(message), {}, pos, kind});
  }
};
using util::Quote;

// The deepest nesting of step lists that is examined.
constexpr int kMaxNestingDepth = 50;

std::string idx(const std::string& path, size_t i) { return path + "[" + std::to_string(i) + "]"; }

// Where a step or a step list stands ("steps[3].then"), built on the stack as
// the passes descend and turned into text only for an error.
struct Where {
  // Points into a caller's stack frame, so a Where must not outlive the call that made its parent.
  const Where* parent = nullptr;
  std::string_view key;  // appended as it is: "steps", ".then"
  int64_t index = -1;    // then "[index]" when not negative

  // Recurses to the root first, so the outermost part leads the text. The chain steps, [3], .then,
  // [0] gives steps[3].then[0].
  std::string str() const {
    std::string out = parent != nullptr ? parent->str() : "";
    out += key;
    if (index >= 0) out += "[" + std::to_string(index) + "]";
    return out;
  }
};

// Where an input's key stands, or its owner's place when it was not read
// from a text.
SourcePos placeOf(const InputValue& v, const SourcePos& owner) { return v.pos.line > 0 ? v.pos : owner; }

void validateTrigger(const TriggerDef& t, Errors& errs) {
  if (t.Type.empty()) {
    errs.add(ProblemKind::TriggerTypeRequired, t.keys.Of("type", t.pos), "trigger.type is required");
    return;
  }
  const std::string key = ResolveTriggerAlias(t.Type);
  const auto& v = Vocab();
  if (v.triggerDefinitionIDs.count(key) == 0) {
    errs.add(
        ProblemKind::TriggerTypeUnknown, t.keys.Of("type", t.pos),
        "trigger.type " + Quote(t.Type) + " is not a known trigger type; valid types: " + SortedKeys(v.triggerAliases));
  }
  // Tries the type as written and as resolved, so the table rule holds whichever spelling the set
  // lists. It runs even after an unknown type, so one trigger can give two errors.
  if ((v.tableRequiredTriggers.count(t.Type) > 0 || v.tableRequiredTriggers.count(key) > 0) && t.Table.empty()) {
    errs.add(ProblemKind::TriggerTableRequired, t.keys.Of("table", t.pos),
             "trigger.table is required for trigger type " + Quote(t.Type));
  }
}

// kind is the path prefix of the messages, as in input[0]. suggest.cpp looks for input[, output[
// and variable[ in the unknown type message, so the prefixes must not change alone.
void validateVariables(const std::vector<VariableDef>& vars, const std::string& kind, Errors& errs) {
  std::set<std::string> names;
  for (size_t i = 0; i < vars.size(); ++i) {
    const VariableDef& v = vars[i];
    const std::string at = idx(kind, i);
    if (v.Name.empty()) {
      errs.add(ProblemKind::VariableNameRequired, v.keys.Of("name", v.pos), at + ": name is required");
      // Without this, two unnamed variables would also be reported as duplicates of each other.
      continue;
    }
    if (!MatchesNamePattern(v.Name)) {
      errs.add(ProblemKind::VariableNamePattern, v.keys.Of("name", v.pos),
               at + ": name " + Quote(v.Name) + " must match ^[a-z][a-z0-9_]*$");
    }
    // The first use of a name is accepted and each later one reported; a name that breaks the
    // pattern takes part too.
    if (!names.insert(v.Name).second) {
      errs.add(ProblemKind::VariableNameDuplicate, v.keys.Of("name", v.pos), at + ": duplicate name " + Quote(v.Name));
    }
    if (!v.Type.empty() && Vocab().variableTypes.count(v.Type) == 0) {
      errs.add(ProblemKind::VariableTypeUnknown, v.keys.Of("type", v.pos),
               at + ": unknown type " + Quote(v.Type) + " for " + Quote(v.Name) +
                   "; valid types: " + SortedKeys(Vocab().variableTypes));
    }
  }
}

void validateStages(const FlowDef& d, Errors& errs) {
  // The ids are collected only when a stage could refer to them. Steps in nested lists are not
  // collected, so a stage naming one is told the id is not found.
  IdSet topLevel(d.Stages.empty() ? 0 : d.Steps.size());
  if (!d.Stages.empty()) {
    for (const auto& s : d.Steps) {
      if (!s.ID.empty()) topLevel.Insert(s.ID);
    }
  }
  // The ids in order, for the message.
  auto available = [&] {
    std::set<std::string> sorted;
    for (const auto id : topLevel.Sorted()) sorted.emplace(id);
    return SortedKeys(sorted);
  };
  std::set<std::string> seen;
  for (size_t j = 0; j < d.Stages.size(); ++j) {
    const StageDef& st = d.Stages[j];
    const std::string at = idx("stages", j);
    if (st.Label.empty()) {
      errs.add(ProblemKind::StageLabelRequired, st.keys.Of("label", st.pos), at + ": label is required");
    }
    // Empty values are not put into seen, so two stages without a value get the required error,
    // not the duplicate one.
    if (!st.Value.empty()) {
      if (!seen.insert(st.Value).second) {
        errs.add(ProblemKind::StageValueDuplicate, st.keys.Of("value", st.pos),
                 at + ": duplicate value " + Quote(st.Value));
      }
    } else {
      errs.add(ProblemKind::StageValueRequired, st.keys.Of("value", st.pos), at + ": value is required");
    }
    for (size_t k = 0; k < st.Steps.size(); ++k) {
      const StepRef& r = st.Steps[k];
      const std::string ref = idx(at + ".steps", k);
      // A reference is an id or an order number; a filled id wins and Index is then not looked at.
      if (!r.ID.empty()) {
        if (!topLevel.Contains(r.ID)) {
          errs.add(ProblemKind::StageStepIdNotFound, r.pos,
                   ref + ": step id " + Quote(r.ID) + " not found in top-level steps; available IDs: " + available());
        }
      } else if (r.Index < 1) {
        errs.add(ProblemKind::StageStepIndexInvalid, r.pos,
                 ref + ": step index must be >= 1, got " + std::to_string(r.Index));
      }
    }
  }
}

void validateConditionOperator(const std::map<std::string, InputValue>& inputs, const Where& path, const SourcePos& pos,
                               Errors& errs) {
  auto it = inputs.find("operator");
  // An operator is optional here: no key or an empty text is no error.
  if (it == inputs.end() || it->second.String.empty()) return;
  // Quotes around the operator are peeled off before the lookup, so an = that still carries its
  // quotes is looked up as a bare =. op is a view into the input's string, so the peeling copies
  // nothing.
  std::string_view op = it->second.String;
  while (!op.empty() && (op.front() == '"' || op.front() == '\'')) op.remove_prefix(1);
  while (!op.empty() && (op.back() == '"' || op.back() == '\'')) op.remove_suffix(1);
  if (Vocab().conditionOperators.count(std::string(op)) > 0) return;
  // The list of operators is written out, not taken from Vocab().conditionOperators, so a new
  // operator has to be added in both.
  errs.add(ProblemKind::OperatorUnknown, placeOf(it->second, pos),
           path.str() + ": unknown operator " + Quote(op) +
               "; valid operators: =, !=, >, <, >=, <=, LIKE, NOT LIKE, STARTSWITH, ENDSWITH, IN, NOT IN, "
               "ISEMPTY, ISNOTEMPTY, BETWEEN, SAMEAS, CHANGESFROM, CHANGESTO");
}

// `owner`: where the list's owner is, for an error about the list as a whole.
void validateSteps(const std::vector<StepDef>& steps, IdSet& ids, const Where& path, int depth, const SourcePos& owner,
                   Errors& errs) {
  // The top list has depth 0, so lists down to depth 50 are examined and one at 51 gives a single
  // error. Returning here also bounds the recursion.
  if (depth > kMaxNestingDepth) {
    errs.add(ProblemKind::NestingTooDeep, owner,
             path.str() + ": maximum nesting depth (" + std::to_string(kMaxNestingDepth) + ") exceeded");
    return;
  }
  for (size_t i = 0; i < steps.size(); ++i) {
    const StepDef& s = steps[i];
    // The key is empty because path already ends in the list's name; this adds only the index, [3]
    // after steps.
    const Where step{&path, {}, static_cast<int64_t>(i)};
    auto at = [&] { return step.str(); };
    // A step with no type key or with several gets no further checks, since no single type says
    // which lists it should have. Its id does not enter ids either, so a later step with the same
    // id is not reported as a duplicate.
    const int n = s.TypeKeyCount();
    if (n == 0) {
      errs.add(ProblemKind::StepTypeKeyMissing, s.pos,
               at() + ": must have exactly one type key (action, subflow, if, etc.)");
      continue;
    }
    if (n > 1) {
      errs.add(ProblemKind::StepTypeKeysSeveral, s.pos,
               at() + ": must have exactly one type key, found " + std::to_string(n));
      continue;
    }
    if (!s.ID.empty()) {
      // ids is shared by the whole recursion, so an id must be unique across branches and nested
      // blocks, not just in its own list.
      if (!ids.Insert(s.ID)) {
        errs.add(ProblemKind::StepIdDuplicate, s.pos, at() + ": duplicate step id " + Quote(s.ID));
      }
    }
    auto nested = [&](const std::vector<StepDef>& list, const Where& p) {
      validateSteps(list, ids, p, depth + 1, s.pos, errs);
    };
    switch (s.Type) {
      case StepType::If:
        if (s.Then.empty()) errs.add(ProblemKind::IfThenRequired, s.pos, at() + ": 'if' step requires 'then' block");
        validateConditionOperator(s.Inputs, step, s.pos, errs);
        nested(s.Then, Where{&step, ".then"});
        for (size_t j = 0; j < s.ElseIfs.size(); ++j) {
          const ElseIfDef& e = s.ElseIfs[j];
          const Where ep{&step, ".else_if", static_cast<int64_t>(j)};
          if (e.Condition.empty()) {
            errs.add(ProblemKind::ElseIfConditionRequired, e.pos, ep.str() + ": condition is required");
          }
          if (e.Then.empty()) errs.add(ProblemKind::ElseIfThenRequired, e.pos, ep.str() + ": 'then' block is required");
          validateConditionOperator(e.Inputs, ep, e.pos, errs);
          nested(e.Then, Where{&ep, ".then"});
        }
        // Guarded because else is optional: in a list at depth 50 an absent one would otherwise be
        // reported as nested too deep.
        if (!s.Else.empty()) nested(s.Else, Where{&step, ".else"});
        break;
      case StepType::Try:
        if (s.Do.empty()) errs.add(ProblemKind::TryDoRequired, s.pos, at() + ": 'try' step requires 'do' block");
        if (s.Catch.empty()) {
          errs.add(ProblemKind::TryCatchRequired, s.pos, at() + ": 'try' step requires 'catch' block");
        }
        nested(s.Do, Where{&step, ".do"});
        nested(s.Catch, Where{&step, ".catch"});
        break;
      case StepType::Action:
        // A text outside the aliases may be an exact action type name, so it is an error only when
        // it lies close to an alias. With lookup_record among the aliases, lookup_recrod is two
        // edits away, below the bound of 3, and is taken for a misspelling; a text far from every
        // alias passes.
        if (Vocab().actionAliases.count(s.TypeText) == 0) {
          const std::string alias = closestAlias(s.TypeText, Vocab().actionAliases);
          if (!alias.empty()) {
            errs.add(ProblemKind::ActionUnknown, s.pos,
                     at() + ": unknown action " + Quote(s.TypeText) + "; did you mean " + Quote(alias) +
                         "? Known aliases: " + SortedKeys(Vocab().actionAliases));
          }
        }
        break;
      case StepType::DoUntil:
        if (s.Do.empty()) {
          errs.add(ProblemKind::DoUntilDoRequired, s.pos, at() + ": 'do_until' step requires 'do' block");
        }
        validateConditionOperator(s.Inputs, step, s.pos, errs);
        nested(s.Do, Where{&step, ".do"});
        break;
      case StepType::ForEach:
        if (s.Do.empty()) {
          errs.add(ProblemKind::ForEachDoRequired, s.pos, at() + ": 'for_each' step requires 'do' block");
        }
        nested(s.Do, Where{&step, ".do"});
        break;
      case StepType::Parallel:
        if (s.Branches.empty()) {
          errs.add(ProblemKind::ParallelBranchesRequired, s.pos, at() + ": 'parallel' step requires 'branches' block");
        }
        for (size_t j = 0; j < s.Branches.size(); ++j) {
          // The branch is itself a list, so the index belongs to its path, and a step in it reads
          // steps[0].branches[1][2].
          const Where bp{&step, ".branches", static_cast<int64_t>(j)};
          if (s.Branches[j].empty()) {
            errs.add(ProblemKind::ParallelBranchEmpty, s.pos, bp.str() + ": branch must not be empty");
          }
          nested(s.Branches[j], bp);
        }
        break;
      case StepType::AssignOutputs:
        if (s.Inputs.empty()) {
          errs.add(ProblemKind::AssignOutputsInputsRequired, s.pos, at() + ": 'assign_outputs' requires 'inputs' map");
        }
        break;
      case StepType::SetFlowVariables:
        if (s.Inputs.empty()) {
          errs.add(ProblemKind::SetFlowVariablesInputsRequired, s.pos,
                   at() + ": 'set_flow_variables' requires 'inputs' map");
        }
        break;
      default: break;
    }
  }
}

void checkPillRef(const std::string& text, const std::string& input, const IdSet& defined, const SourcePos& pos,
                  Errors& errs) {
  if (text.empty()) return;
  for (const auto& name : detail::extractStepPillRefs(text)) {
    if (!defined.Contains(name)) {
      errs.add(ProblemKind::PillRefUndefined, pos,
               "pill reference $" + name + " (in input " + Quote(input) + ") refers to undefined step id");
    }
  }
}

// Walks the tree with one growing set. An id met in a nested list stays defined after that list
// ends, so a step after an if may refer to a step inside its then.
void validatePillRefsInSteps(const std::vector<StepDef>& steps, IdSet& defined, int depth, Errors& errs) {
  // Adds no error, since structural reports the same limit.
  if (depth > kMaxNestingDepth) return;
  for (const auto& s : steps) {
    // Inserted before the inputs are checked, so a step may refer to its own id.
    if (!s.ID.empty()) defined.Insert(s.ID);
    // Inputs in key order, so the errors of one step always come out the same.
    for (const auto& [name, value] : s.Inputs) checkPillRef(value.String, name, defined, placeOf(value, s.pos), errs);
    validatePillRefsInSteps(s.Then, defined, depth + 1, errs);
    for (const auto& e : s.ElseIfs) {
      for (const auto& [name, value] : e.Inputs) checkPillRef(value.String, name, defined, placeOf(value, e.pos), errs);
      validatePillRefsInSteps(e.Then, defined, depth + 1, errs);
    }
    validatePillRefsInSteps(s.Else, defined, depth + 1, errs);
    validatePillRefsInSteps(s.Do, defined, depth + 1, errs);
    validatePillRefsInSteps(s.Catch, defined, depth + 1, errs);
    for (const auto& b : s.Branches) validatePillRefsInSteps(b, defined, depth + 1, errs);
  }
}

// The structural pass with each error's place.
Errors structural(const FlowDef& d) {
  Errors errs;
  // A header problem stands at its key; a missing key's at the document.
  auto key = [&](std::string_view k) { return d.keys.Of(k, d.pos); };
  // An empty text passes: schema, sys_id, status, run_as, access and priority are optional, and
  // only a filled one is judged.
  if (!d.Schema.empty() && !SchemaSupported(d.Schema)) {
    errs.add(
        ProblemKind::SchemaVersionUnknown, key("schema"),
        "unknown schema version " + Quote(d.Schema) + "; upgrade tavrine or use a supported version: " + schemaNames());
  }
  if (!d.SysID.empty() && !MatchesSysIDPattern(d.SysID)) {
    errs.add(ProblemKind::SysIdInvalid, key("sys_id"),
             "sys_id must be a 32-character hex string, got " + Quote(d.SysID));
  }
  if (d.Name.empty()) errs.add(ProblemKind::NameRequired, key("name"), "name is required");
  // A missing type counts as flow, so a document without one must have a trigger.
  const std::string type = d.Type.empty() ? "flow" : d.Type;
  const bool typeKnown = type == "flow" || type == "subflow";
  if (!typeKnown) {
    errs.add(ProblemKind::TypeInvalid, key("type"), "type must be 'flow' or 'subflow', got " + Quote(type));
  }
  if (!d.Status.empty() && d.Status != "draft" && d.Status != "published") {
    errs.add(ProblemKind::StatusInvalid, key("status"),
             "status must be 'draft' or 'published', got " + Quote(d.Status));
  }
  if (!d.RunAs.empty() && d.RunAs != "user" && d.RunAs != "system") {
    errs.add(ProblemKind::RunAsInvalid, key("run_as"), "run_as must be 'user' or 'system', got " + Quote(d.RunAs));
  }
  if (!d.Access.empty() && d.Access != "public" && d.Access != "package_private") {
    errs.add(ProblemKind::AccessInvalid, key("access"),
             "access must be 'public' or 'package_private', got " + Quote(d.Access));
  }
  if (!d.Priority.empty() && d.Priority != "HIGH" && d.Priority != "MEDIUM") {
    errs.add(ProblemKind::PriorityInvalid, key("priority"),
             "priority must be 'HIGH' or 'MEDIUM', got " + Quote(d.Priority));
  }
  // Whether a trigger belongs depends on the type; with a type that is
  // neither, its error is the one mistake and the trigger is not judged.
  if (type == "flow") {
    if (!d.Trigger) errs.add(ProblemKind::TriggerRequired, d.pos, "trigger is required when type is 'flow'");
    else validateTrigger(*d.Trigger, errs);
  } else if (typeKnown && d.Trigger) {
    errs.add(ProblemKind::TriggerNotAllowed, key("trigger"), "trigger is not allowed when type is 'subflow'");
  }
  validateVariables(d.Inputs, "input", errs);
  validateVariables(d.Outputs, "output", errs);
  validateVariables(d.Variables, "variable", errs);
  validateStages(d, errs);
  if (d.Steps.empty())
    errs.add(ProblemKind::StepsRequired, key("steps"), "steps list is required and must not be empty");
  IdSet ids(static_cast<size_t>(CountSteps(d.Steps)));
  validateSteps(d.Steps, ids, Where{nullptr, "steps"}, 0, d.pos, errs);
  return errs;
}

Errors pillRefs(const FlowDef& d) {
  Errors errs;
  // A fresh set, not the one from structural: it must hold only the ids met so far, or a pill
  // pointing forward would pass.
  IdSet defined(static_cast<size_t>(CountSteps(d.Steps)));
  validatePillRefsInSteps(d.Steps, defined, 0, errs);
  return errs;
}

std::vector<std::string> messages(Errors errs) {
  std::vector<std::string> out;
  out.reserve(errs.list.size());
  for (auto& p : errs.list) out.push_back(std::move(p.message));
  return out;
}

}  // namespace

std::vector<std::string> Validate(const FlowDef& d) { return messages(structural(d)); }

std::vector<std::string> ValidatePillRefs(const FlowDef& d) { return messages(pillRefs(d)); }

std::vector<Problem> Problems(const FlowDef& d) {
  std::vector<Problem> out = structural(d).list;
  // The loop binds to a member of the returned temporary, which keeps that temporary alive until
  // the loop ends.
  for (auto& p : pillRefs(d).list) out.push_back(std::move(p));
  // SuggestFix reads the finished message, so it runs last, over the problems of both passes; a
  // message that no rule fits keeps an empty suggestion.
  for (auto& p : out) p.suggestion = SuggestFix(p.message);
  return out;
}

// Collects the text between a $ and the next dot, space, quote or closing brace. In
// $find_incident.record the dollar is at 0 and the dot at 14, so the name is the 13 characters
// from 1. Repeats are kept, so a missing id named twice gives two errors.
std::vector<std::string> detail::extractStepPillRefs(const std::string& text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (true) {
    const size_t dollar = text.find('$', pos);
    if (dollar == std::string::npos) break;
    const size_t start = dollar + 1;
    const size_t end = text.find_first_of(". \"'}", start);
    const std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // trigger, input and variable are built-in sources, not step ids; a $ with no name after it is
    // dropped as well.
    if (!name.empty() && name != "trigger" && name != "input" && name != "variable") out.push_back(name);
    if (end == std::string::npos) break;
    pos = end;
  }
  return out;
}

}  // namespace schema
