/*
 * Feeds small YAML flow definitions to the parser and compares the whole list of error strings
 * that comes back, so both the wording and the order of the messages are pinned. Most cases append
 * their steps to the shared header and go through the validate helper; a few call detail functions
 * for edit distance and pill extraction directly. The later tests cover what surrounds validation:
 * the hints derived from an error's text, and the generated templates, which must parse and
 * validate without errors themselves.
 */
#include "schema/validate.h"

#include <gtest/gtest.h>

#include "schema/flow_def_reader.h"
#include "schema/nearest_name.h"
#include "schema/nearest_name_detail.h"
#include "schema/suggest.h"
#include "schema/template.h"
#include "schema/validate_detail.h"

namespace {

using Errors = std::vector<std::string>;

// Validate's errors come first and ValidatePillRefs' after them, so an expected list has to keep
// that order. A document that fails to parse returns a marker entry instead, because there is then
// no definition to dereference and ASSERT_TRUE cannot be used in a function that returns a value.
Errors validate(const std::string& yaml) {
  auto d = schema::Parse(yaml);
  EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().message());
  if (!d.ok()) return {"<parse error>"};
  Errors e = schema::Validate(*d);
  for (auto& p : schema::ValidatePillRefs(*d)) e.push_back(p);
  return e;
}

// Gives no type, which is then judged as 'flow', so the trigger has to be there. The closing
// newline lets a test append its own top-level keys directly.
const std::string kOk = "name: n\ntrigger: {type: daily}\n";

TEST(ValidateTest, HeaderRules) {
  // An empty text parses, so it is reported through the missing fields and not as a parse failure.
  EXPECT_EQ(validate(""), (Errors{"name is required", "trigger is required when type is 'flow'",
                                  "steps list is required and must not be empty"}));
  // One mistake, one error: with a type that is neither, the trigger is not judged.
  EXPECT_EQ(validate("name: n\ntype: xyz\ntrigger: {type: daily}\nsteps: [{end: e}]\n"),
            (Errors{"type must be 'flow' or 'subflow', got \"xyz\""}));
  EXPECT_EQ(validate("name: n\ntype: subflow\ntrigger: {type: daily}\nsteps: [{end: e}]\n"),
            (Errors{"trigger is not allowed when type is 'subflow'"}));
  EXPECT_EQ(validate("schema: nebula\n" + kOk + "steps: [{end: e}]\n"), Errors{});
  // The unquoted YAML number reaches the message as the text "2".
  EXPECT_EQ(validate("schema: 2\n" + kOk + "steps: [{end: e}]\n"),
            Errors{"unknown schema version \"2\"; upgrade tavrine or use a supported version: nebula"});
  // This id has 32 hex digits and is refused for its capitals alone.
  EXPECT_EQ(validate("sys_id: ABCDEF0123456789ABCDEF0123456789\n" + kOk + "steps: [{end: e}]\n"),
            Errors{"sys_id must be a 32-character hex string, got \"ABCDEF0123456789ABCDEF0123456789\""});
  // Each of the four fields is judged on its own, so one bad value does not hide the next. Case
  // counts: "high" fails where 'HIGH' is valid.
  EXPECT_EQ(
      validate("status: live\nrun_as: root\naccess: all\npriority: high\n" + kOk + "steps: [{end: e}]\n"),
      (Errors{"status must be 'draft' or 'published', got \"live\"", "run_as must be 'user' or 'system', got \"root\"",
              "access must be 'public' or 'package_private', got \"all\"",
              "priority must be 'HIGH' or 'MEDIUM', got \"high\""}));
}

TEST(ValidateTest, TriggerRules) {
  const std::string steps = "steps: [{end: e}]\n";
  EXPECT_EQ(validate("name: n\ntrigger: {type: inbound_email}\n" + steps), Errors{});
  EXPECT_EQ(validate("name: n\ntrigger: {type: record_created}\n" + steps),
            Errors{"trigger.table is required for trigger type \"record_created\""});
  // record_create is accepted as a trigger type and needs a table just as record_created does, but
  // it is not among the valid types listed below. The message quotes the spelling the document
  // used.
  EXPECT_EQ(validate("name: n\ntrigger: {type: record_create}\n" + steps),
            Errors{"trigger.table is required for trigger type \"record_create\""});
  // Without a type only that is reported; the table given here draws no error.
  EXPECT_EQ(validate("name: n\ntrigger: {table: incident}\n" + steps), Errors{"trigger.type is required"});
  EXPECT_EQ(validate("name: n\ntrigger: {type: Daily}\n" + steps),
            Errors{"trigger.type \"Daily\" is not a known trigger type; valid types: daily, inbound_email, "
                   "knowledge_management, monthly, record_created, record_created_or_updated, record_updated, "
                   "remote_table_query, repeat, run_once, service_catalog, sla_task, weekly"});
}

// Indexes count from 0, and a duplicate is reported at the later entry: the two a's are entries 1
// and 2, and the error names 2. The output called a is no duplicate, since inputs and outputs are
// separate lists, and an entry with a name but no type passes.
TEST(ValidateTest, VariableRules) {
  EXPECT_EQ(validate(kOk + "steps: [{end: e}]\ninputs: [{name: 9lives}, {name: a}, {name: a}, {}, "
                           "{name: b, type: text}]\noutputs: [{name: a}]\n"),
            (Errors{"input[0]: name \"9lives\" must match ^[a-z][a-z0-9_]*$", "input[2]: duplicate name \"a\"",
                    "input[3]: name is required",
                    "input[4]: unknown type \"text\" for \"b\"; valid types: boolean, choice, conditions, currency, "
                    "decimal, document_id, email, float, glide_date, glide_date_time, html, integer, ip_addr, "
                    "journal, journal_input, phone_number, price, reference, script, string, sys_class_name, "
                    "table_name, translated_text, url"}));
}

TEST(ValidateTest, ActionSuggestions) {
  // The action is put in double quotes so that a name with spaces stays one YAML string.
  auto actionErrors = [](const std::string& action) {
    return validate(kOk + "steps: [{action: \"" + action + "\"}]\n");
  };
  const std::string known =
      "Known aliases: ask_for_approval, create_event, create_or_update, create_record, create_task, "
      "delete_record, log, lookup_record, power_shell, rest_step, run_script, send_email, send_notification, "
      "update_fields, update_from_data, update_multiple, update_record, wait_for_condition";
  EXPECT_EQ(actionErrors("update_recrd"),
            Errors{"steps[0]: unknown action \"update_recrd\"; did you mean \"update_record\"? " + known});
  EXPECT_EQ(actionErrors("LOG"), Errors{"steps[0]: unknown action \"LOG\"; did you mean \"log\"? " + known});
  // Spaces and capitals are no error in themselves: this name passes without being an alias, while
  // "Create Record" below is refused and answered with create_record.
  EXPECT_EQ(actionErrors("My Custom Action"), Errors{});
  EXPECT_EQ(actionErrors("Create Record"),
            Errors{"steps[0]: unknown action \"Create Record\"; did you mean \"create_record\"? " + known});
  EXPECT_EQ(actionErrors("log"), Errors{});
  // Only the keys matter here. The distance has to be below the bound: "abxy" is 2 away from both
  // "ab" (two deletions) and "abcd" (two replacements), under the bound of 3, and the tie goes to
  // "ab", the earlier key in the map. "y" is 1 from "x", which is not below 1, so nothing is
  // suggested.
  const std::map<std::string, std::string> aliases{{"abcd", ""}, {"ab", ""}, {"x", ""}};
  EXPECT_EQ(schema::closestAlias("abxy", aliases), "ab");  // bound 3 for 4 bytes
  EXPECT_EQ(schema::closestAlias("y", aliases), "");       // bound 1: only an identical alias
  EXPECT_EQ(schema::closestAlias("x", aliases), "x");
  // Three edits: k becomes s, e becomes i, and g is added. Against an empty string the distance is
  // the other string's length.
  EXPECT_EQ(schema::detail::editDistance("kitten", "sitting"), 3);
  EXPECT_EQ(schema::detail::editDistance("", "abc"), 3);
}

TEST(ValidateTest, StepStructure) {
  // The first step has both action and if, so its type is undecided and the empty step inside its
  // then draws no error of its own.
  EXPECT_EQ(validate(kOk + "steps:\n  - action: log\n    if: x\n    then: [{}]\n  - {}\n"),
            (Errors{"steps[0]: must have exactly one type key, found 2",
                    "steps[1]: must have exactly one type key (action, subflow, if, etc.)"}));
  // An empty then counts as a missing one. Step ids are unique across the whole document, so the a
  // in else_if[1] clashes with the a in the first then. Operators may be wrapped in single quotes
  // ('LIKE') or written as "starts with", neither of which is reported, and a try lacking both
  // blocks gets one error for each.
  EXPECT_EQ(
      validate(kOk +
               "steps:\n  - if: c\n    inputs: {operator: \"'LIKE'\"}\n    then: [{end: e, id: a}]\n"
               "    else_if: [{then: []}, {condition: d, inputs: {operator: contains}, then: [{end: e, id: a}]}]\n"
               "  - try: t\n  - for_each: f\n  - do_until: d\n    inputs: {operator: starts with}\n"
               "  - parallel: p\n    branches: [[], [{end: e}]]\n  - parallel: q\n"
               "  - assign_outputs: a\n  - set_flow_variables: s\n"),
      (Errors{"steps[0].else_if[0]: condition is required", "steps[0].else_if[0]: 'then' block is required",
              "steps[0].else_if[1]: unknown operator \"contains\"; valid operators: =, !=, >, <, >=, <=, LIKE, "
              "NOT LIKE, STARTSWITH, ENDSWITH, IN, NOT IN, ISEMPTY, ISNOTEMPTY, BETWEEN, SAMEAS, CHANGESFROM, "
              "CHANGESTO",
              "steps[0].else_if[1].then[0]: duplicate step id \"a\"", "steps[1]: 'try' step requires 'do' block",
              "steps[1]: 'try' step requires 'catch' block", "steps[2]: 'for_each' step requires 'do' block",
              "steps[3]: 'do_until' step requires 'do' block", "steps[4].branches[0]: branch must not be empty",
              "steps[5]: 'parallel' step requires 'branches' block", "steps[6]: 'assign_outputs' requires 'inputs' map",
              "steps[7]: 'set_flow_variables' requires 'inputs' map"}));
}

// Builds the given number of for_each steps, each inside the do of the one before, with an end
// step innermost. The indent grows by 4 a level: 2 to reach the step's keys and 2 more for the
// list under do.
std::string nested(int lists) {
  std::string yaml = kOk + "steps:\n";
  std::string indent = "  ";
  for (int i = 0; i < lists; ++i) {
    yaml += indent + "- for_each: f\n" + indent + "  do:\n";
    indent += "    ";
  }
  return yaml + indent + "- end: e\n";
}

TEST(ValidateTest, NestingDepth) {
  EXPECT_EQ(validate(nested(50)), Errors{});
  // The 51st for_each sits under 50 do lists, hence steps[0] followed by .do[0] fifty times, and
  // its own do is the list refused. Nothing below that list is examined, so there is one error.
  std::string path = "steps[0]";
  for (int i = 1; i < 51; ++i) path += ".do[0]";
  EXPECT_EQ(validate(nested(51)), Errors{path + ".do: maximum nesting depth (50) exceeded"});
}

TEST(ValidateTest, Stages) {
  // A stage names its steps by id or by an index counted from 1, and only ids of top-level steps
  // count, so inner is refused and top is found. Index 5 draws no error though the flow has one
  // top-level step.
  EXPECT_EQ(validate(kOk + "steps:\n  - if: c\n    id: top\n    then: [{end: e, id: inner}]\n"
                           "stages:\n  - {value: a, steps: [inner, 0, 5, top]}\n  - {label: L, value: a}\n"
                           "  - {label: M}\n"),
            (Errors{"stages[0]: label is required",
                    "stages[0].steps[0]: step id \"inner\" not found in top-level steps; available IDs: top",
                    "stages[0].steps[1]: step index must be >= 1, got 0", "stages[1]: duplicate value \"a\"",
                    "stages[2]: value is required"}));
}

TEST(ValidateTest, PillReferences) {
  // The id does exist, but on a step after the one that uses it: a reference may only point
  // backwards.
  const std::string later = kOk +
                            "steps:\n  - action: log\n    inputs: {message: $lookup.record}\n"
                            "  - action: lookup_record\n    id: lookup\n";
  EXPECT_EQ(validate(later), Errors{"pill reference $lookup (in input \"message\") refers to undefined step id"});
  // trigger, input and variable are names of their own after the $ and need no step with that id.
  EXPECT_EQ(validate(kOk + "steps:\n  - action: lookup_record\n    id: lookup\n"
                           "  - action: log\n    inputs: {message: \"$lookup.record $trigger.current.number "
                           "$input.x $variable.y\"}\n"),
            Errors{});
  // The name runs from the $ up to the first character that cannot belong to it, here a dot, a
  // space or a brace. A $ with no name after it is skipped.
  EXPECT_EQ(schema::detail::extractStepPillRefs("$a.$b"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(schema::detail::extractStepPillRefs("x $ $c"), (std::vector<std::string>{"c"}));
  EXPECT_EQ(schema::detail::extractStepPillRefs("{{$d}}"), (std::vector<std::string>{"d"}));
}

// SuggestFix sees nothing but the message text, so rewording an error in the validator can cost it
// its hint. An empty result means there is no hint.
TEST(SuggestTest, Rules) {
  EXPECT_EQ(schema::SuggestFix("input[0]: name is required"), "Add a 'name' field at the top level [§1]");
  EXPECT_EQ(schema::SuggestFix("trigger.table is required for trigger type \"x\""),
            "Add table to trigger (e.g., table: incident) [§2.1]");
  EXPECT_EQ(schema::SuggestFix("output[2]: unknown type \"x\" for \"y\"; valid types: a"),
            "Use a valid SN type: string, integer, boolean, reference, table_name, glide_date_time, etc. [§3]");
  EXPECT_EQ(schema::SuggestFix("steps[0]: unknown action \"x\""),
            "Use a known alias (lookup_record, create_record, etc.) or the exact SN action type name [§5.3]");
  for (const char* none : {"unknown schema version \"2\"; upgrade", "sys_id must be a 32-character hex string",
                           "steps[0]: maximum nesting depth (50) exceeded"}) {
    EXPECT_EQ(schema::SuggestFix(none), "") << none;
  }
}

TEST(TemplateTest, BothTemplatesValidate) {
  // A kind that is not "subflow" gets the flow template, as "other" shows. The quotes in the name
  // check that it is escaped on writing and comes back unchanged from the parser.
  for (const char* kind : {"flow", "subflow", "other"}) {
    const std::string text = schema::GenerateTemplate(kind, "My \"Flow\"");
    auto d = schema::Parse(text);
    ASSERT_TRUE(d.ok()) << d.error().message();
    EXPECT_EQ(d->Name, "My \"Flow\"");
    EXPECT_EQ(d->Type, std::string(kind) == "subflow" ? "subflow" : "flow");
    EXPECT_EQ(schema::CountSteps(d->Steps), 2);
    EXPECT_EQ(validate(text), Errors{}) << kind;
  }
  // The newline before name pins it to the start of a line, as a top-level key.
  EXPECT_NE(schema::GenerateTemplate("flow", "").find("\nname: \"\"\n"), std::string::npos);
  EXPECT_NE(schema::GenerateTemplate("flow", "My Flow").find("\nname: \"My Flow\"\n"), std::string::npos);
}

}  // namespace
