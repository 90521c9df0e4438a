#include "schema/suggest.h"
#include "schema/suggest_detail.h"

#include <initializer_list>

namespace schema {

namespace {
struct Rule {
  std::initializer_list<const char*> all;  // every substring must occur
  std::initializer_list<const char*> any;  // and one of these, when given
  const char* suggestion;
};

const Rule kRules[] = {
    {{"name is required"}, {}, "Add a 'name' field at the top level [§1]"},
    {{"type must be 'flow' or 'subflow'"}, {}, "type must be 'flow' or 'subflow' [§1]"},
    {{"status must be 'draft' or 'published'"}, {}, "status must be 'draft' or 'published' [§1]"},
    {{"run_as must be 'user' or 'system'"}, {}, "run_as must be 'user' or 'system' [§1]"},
    {{"access must be 'public' or 'package_private'"}, {}, "access must be 'public' or 'package_private' [§1]"},
    {{"priority must be"}, {}, "priority must be 'HIGH' or 'MEDIUM' [§1]"},
    {{"trigger is required"}, {}, "Add a 'trigger' block with 'type' and 'table' fields [§2]"},
    {{"trigger is not allowed"}, {}, "Remove the 'trigger' block; subflows use inputs instead [§1, §2]"},
    {{"trigger.type is required"}, {}, "Set trigger.type (e.g., record_created, daily, service_catalog) [§2.1]"},
    {{"trigger.table is required"}, {}, "Add table to trigger (e.g., table: incident) [§2.1]"},
    {{"not a known trigger type"},
     {},
     "Use a known trigger type: record_created, record_updated, daily, service_catalog, etc. [§2.1]"},
    {{"must match ^[a-z][a-z0-9_]*$"}, {}, "Variable names: lowercase, start with letter, underscores only [§3]"},
    {{"duplicate name"}, {}, "Each input/output/variable name must be unique [§3]"},
    {{"unknown type"},
     {"input[", "output[", "variable["},
     "Use a valid SN type: string, integer, boolean, reference, table_name, glide_date_time, etc. [§3]"},
    {{"stages", "label is required"}, {}, "Each stage needs a 'label' field [§4]"},
    {{"stages", "value is required"}, {}, "Each stage needs a 'value' field [§4]"},
    {{"stages", "duplicate value"}, {}, "Each stage value must be unique [§4]"},
    {{"step index must be >= 1"}, {}, "Stage step indices are 1-based order numbers [§4]"},
    {{"step id", "not found in top-level steps"},
     {},
     "Use a step id defined at the top level of the steps list, or use an integer order number [§4]"},
    {{"steps list is required"}, {}, "Add a 'steps' list with at least one step [§1]"},
    {{"unknown action"},
     {},
     "Use a known alias (lookup_record, create_record, etc.) or the exact SN action type name [§5.3]"},
    {{"must have exactly one type key"},
     {},
     "Each step needs exactly one of: action, subflow, if, for_each, etc. [§5.2]"},
    {{"duplicate step id"}, {}, "Each step id must be unique across the flow [§5.1]"},
    {{"'if' step requires 'then'"}, {}, "Add a 'then' list under the 'if' step [§5.5]"},
    {{"else_if", "condition is required"}, {}, "Each else_if needs a 'condition' field [§5.5]"},
    {{"else_if", "'then' block is required"}, {}, "Each else_if needs a 'then' list [§5.5]"},
    {{"'for_each' step requires 'do'"}, {}, "Add a 'do' list under the 'for_each' step [§5.6]"},
    {{"'do_until' step requires 'do'"}, {}, "Add a 'do' list under the 'do_until' step [§5.7]"},
    {{"'parallel' step requires 'branches'"}, {}, "Add a 'branches' list (list of lists) [§5.8]"},
    {{"branch must not be empty"}, {}, "Each parallel branch must contain at least one step [§5.8]"},
    {{"'try' step requires 'do'"}, {}, "Add a 'do' list under the 'try' step [§5.9]"},
    {{"'try' step requires 'catch'"}, {}, "Add a 'catch' list under the 'try' step [§5.9]"},
    {{"'set_flow_variables' requires 'inputs'"}, {}, "Add variable assignments under 'inputs' [§5.13]"},
    {{"'assign_outputs' requires 'inputs'"}, {}, "Add output assignments under 'inputs' [§5.14]"},
    {{"unknown operator"},
     {},
     "Use a valid condition operator: =, !=, >, <, >=, <=, LIKE, STARTSWITH, IN, ISEMPTY, etc. [§5.5]"},
    {{"refers to undefined step id"}, {}, "Define a step with that id before referencing it [§6.2]"},
};
}  // namespace

std::string SuggestFix(const std::string& error) {
  for (const auto& rule : kRules) {
    bool ok = true;
    for (const char* part : rule.all) ok = ok && error.find(part) != std::string::npos;
    if (ok && rule.any.size() > 0) {
      bool anyFound = false;
      for (const char* part : rule.any) anyFound = anyFound || error.find(part) != std::string::npos;
      ok = anyFound;
    }
    if (ok) return rule.suggestion;
  }
  return "";
}

std::vector<std::string> detail::suggestionTexts() {
  std::vector<std::string> texts;
  for (const auto& rule : kRules) texts.emplace_back(rule.suggestion);
  return texts;
}

}  // namespace schema
