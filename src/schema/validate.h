#pragma once

#include <string>
#include <vector>

#include "schema/flow_def.h"
#include "schema/problem_kind.h"

namespace schema {

// One problem of a document: the error text as Validate or ValidatePillRefs
// gives it, its suggested fix (SuggestFix, may be empty), where in the
// document the record it is about starts, and its kind (for its code).
struct Problem {
  std::string message;
  std::string suggestion;
  SourcePos pos;
  ProblemKind kind = ProblemKind::YamlSyntax;
};

// The structural pass: every problem of the document, in a fixed order.
std::vector<std::string> Validate(const FlowDef& def);
// The data-pill pass: "$<step_id>" references to steps not defined before.
std::vector<std::string> ValidatePillRefs(const FlowDef& def);
// Both passes, in the same order and with the same texts, each error placed.
std::vector<Problem> Problems(const FlowDef& def);

}  // namespace schema
