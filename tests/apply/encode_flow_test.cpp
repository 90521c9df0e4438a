/*
 * Checks how a flow document becomes the records written for it, stage by stage. Layout gives each
 * step its number, identity and parent; pill translation rewrites references such as $find.record
 * with those identities; encoding turns the definition, the layout and the resolved names into a
 * plan of calls. Step values inside a call are compressed, so the tests decode them with the
 * model's reader before looking inside. The ids come from a source passed in, and the resolved
 * names are filled in by hand rather than looked up.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "apply/encode_flow.h"
#include "apply/layout.h"
#include "apply/pill_refs.h"
#include "apply/stored_values.h"
#include "model/values.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "support/test_support.h"

namespace {

// Returns the first field of that name, or null when there is none. The pointer leads into
// c.fields, so it holds only while the call lives and its fields stay unchanged.
const apply::Field* field(const apply::Call& c, const std::string& name) {
  for (const auto& f : c.fields) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

// A missing field reads as <absent> and a present but empty one as an empty string, so a
// comparison tells the two apart and a failure prints which it was.
std::string value(const apply::Call& c, const std::string& name) {
  const apply::Field* f = field(c, name);
  return f == nullptr ? std::string("<absent>") : f->value;
}

// A placed record as the plan names it: its step's key, or its block's.
std::string keyOf(const apply::PlacedStep& p) {
  switch (p.block) {
    case apply::Block::ElseIf: return "else_if";
    case apply::Block::Else: return "else";
    case apply::Block::Catch: return "catch";
    case apply::Block::Branch: return "branch";
    case apply::Block::Step: break;
  }
  return std::string(schema::TypeInfo(p.type).key);
}

// The records of sample flow 1 hold the order numbers Flow Designer gave
// them; its export, laid out again, gets the same numbers, with the steps
// of a parallel branch counted from the branch.
TEST(LayoutTest, NumbersComponentsAsTheDesignerDoes) {
  auto def = schema::ParseFile(testsupport::SourcePath("tests/golden/flow1-export-uuid.yaml"));
  ASSERT_TRUE(def) << def.error().message();
  auto ids = apply::CountingIds();
  const apply::Layout layout = apply::LayOut(*def, *ids);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& p : layout.steps) got.emplace_back(keyOf(p), p.order);
  // Steps in a branch still use up numbers of the whole flow. The first branch is 16 and its
  // action takes the 17th place, though it is written as 16, the arrow and 1, so the next branch
  // is 18 and the step after the parallel block 20. The arrow's bytes and the digit are separate
  // literals because a hex escape takes in every hex digit that follows it: \x9b1 would be read as
  // one escape.
  const std::vector<std::pair<std::string, std::string>> want = {{"action", "1"},
                                                                 {"if", "2"},
                                                                 {"action", "3"},
                                                                 {"subflow", "4"},
                                                                 {"else_if", "5"},
                                                                 {"action", "6"},
                                                                 {"else", "7"},
                                                                 {"action", "8"},
                                                                 {"for_each", "9"},
                                                                 {"action", "10"},
                                                                 {"try", "11"},
                                                                 {"action", "12"},
                                                                 {"catch", "13"},
                                                                 {"action", "14"},
                                                                 {"parallel", "15"},
                                                                 {"branch", "16"},
                                                                 {"action",
                                                                  "16\xe2\x9e\x9b"
                                                                  "1"},
                                                                 {"branch", "18"},
                                                                 {"action",
                                                                  "18\xe2\x9e\x9b"
                                                                  "1"},
                                                                 {"action", "20"},
                                                                 {"end", "21"}};
  EXPECT_EQ(got, want);

  // Else If, Else and Catch stand beside their block and point at it; the
  // steps inside a block name the block as their parent.
  const auto& ifStep = layout.steps[1];
  // Positions count from zero: 1 is the If, 4 its Else If and 6 its Else. The If stands at the top
  // level, so both have an empty parent and only connectedTo leads back to it.
  for (size_t i : {4u, 6u}) {
    EXPECT_EQ(layout.steps[i].parentUIID, "");
    EXPECT_EQ(layout.steps[i].connectedTo, ifStep.uiid);
  }
  EXPECT_EQ(layout.steps[2].parentUIID, ifStep.uiid);
  // The action under Else If has the Else If at 4 as its parent, not the If that began the chain.
  EXPECT_EQ(layout.steps[5].parentUIID, layout.steps[4].uiid);
  EXPECT_EQ(layout.steps[12].connectedTo, layout.steps[10].uiid);
  EXPECT_EQ(layout.steps[15].parentUIID, layout.steps[14].uiid);
  EXPECT_EQ(layout.steps[16].parentUIID, layout.steps[15].uiid);
  // Identities the export carried are never reused, only mapped.
  EXPECT_EQ(layout.newUIIDs.at("4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13"), layout.steps[0].uiid);
  EXPECT_NE(layout.steps[0].uiid, "4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13");
}

apply::PillScope scope() {
  apply::PillScope s;
  s.triggerPrefix = "Created_1";
  s.triggerTitle = "record_created";
  s.triggerTable = "incident";
  s.stepsByID["find"] = {"11111111-2222-4333-8444-555555555555", 3, "Look Up Record"};
  // The first identity is the one an exported document carries, the second the one the step has
  // now. This entry lets a pill written with the old one come out with the new.
  s.newUIIDs["aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"] = "11111111-2222-4333-8444-555555555555";
  // Copies the step entered under find, so it must come after that line: operator[] on a missing
  // id would insert an empty step without complaint.
  s.stepsByUIID["11111111-2222-4333-8444-555555555555"] = s.stepsByID["find"];
  s.variables = {"counter"};
  s.inputs = {"record_id"};
  return s;
}

TEST(PillRefsTest, TurnsReferencesIntoInstancePills) {
  struct Case {
    std::string in, out;
  };
  // A reference ends where its path does. A ^ or a space stops it, and in "$find.record." the last
  // dot has no name after it, so it stays outside the braces as text. A pill that already has the
  // trigger's prefix passes unchanged, and so does a $ with no name after it, as in "$ 5" and
  // "US$".
  const Case cases[] = {
      {"number=$trigger.current.number^active=true", "number={{Created_1.current.number}}^active=true"},
      {"$trigger.current", "{{Created_1.current}}"},
      {"$find.record.", "{{11111111-2222-4333-8444-555555555555.record}}."},
      {"$find.record.assigned_to", "{{11111111-2222-4333-8444-555555555555.record.assigned_to}}"},
      {"n: $variable.counter", "n: {{flow_variable.counter}}"},
      {"$input.record_id", "{{subflow.record_id}}"},
      {"{{aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee.record}}", "{{11111111-2222-4333-8444-555555555555.record}}"},
      {"{{Created_1.current.priority}} and $ 5 and US$", "{{Created_1.current.priority}} and $ 5 and US$"},
  };
  for (const auto& c : cases) {
    std::map<std::string, apply::PillLabel> labels;
    auto got = apply::TranslatePills(c.in, scope(), labels);
    ASSERT_TRUE(got) << c.in << ": " << got.error().message();
    EXPECT_EQ(*got, c.out) << c.in;
  }
}

TEST(PillRefsTest, RefusesReferencesToNothing) {
  // The texts fail for different reasons: an unknown step, variable or input, a step with no
  // output named after it, and a pill whose identity is in neither map of the scope.
  for (const std::string in : {"$nowhere.record", "$variable.missing", "$input.missing", "$find",
                               "{{bbbbbbbb-bbbb-4ccc-8ddd-eeeeeeeeeeee.record}}"}) {
    std::map<std::string, apply::PillLabel> labels;
    EXPECT_FALSE(apply::TranslatePills(in, scope(), labels)) << in;
  }
  apply::PillScope subflow = scope();
  // With the prefix set, the same reference translates, so the empty prefix alone makes it fail.
  subflow.triggerPrefix.clear();
  std::map<std::string, apply::PillLabel> labels;
  EXPECT_FALSE(apply::TranslatePills("$trigger.current.number", subflow, labels));
}

// Labels are laid out so that the show command names each pill as a person
// wrote it: the trigger's field, the step's order and name, the variable.
TEST(PillRefsTest, LabelsNameThePillsReadably) {
  std::map<std::string, apply::PillLabel> labels;
  ASSERT_TRUE(
      apply::TranslatePills("$trigger.current.caller_id.email $find.record $variable.counter", scope(), labels));
  // The text names only the caller's email, yet the record it starts from gets an entry as well,
  // with the trigger's table as its reference.
  EXPECT_EQ(labels.at("Created_1.current").reference, "incident");
  EXPECT_EQ(labels.at("Created_1.current.caller_id.email").label,
            "Trigger - record_created\xe2\x9e\x9bincident Record\xe2\x9e\x9b"
            "caller_id\xe2\x9e\x9b"
            "email");
  EXPECT_EQ(labels.at("11111111-2222-4333-8444-555555555555.record").label, "3 - Look Up Record\xe2\x9e\x9brecord");
  EXPECT_EQ(labels.at("flow_variable.counter").label,
            "Flow Variables\xe2\x9e\x9b"
            "counter");
}

// The second entry has an empty value and keeps its text in script, so the flag and the script
// must survive the round trip apart from the value.
TEST(StoredValuesTest, ReadsBackAsTheShowCommandDecodesThem) {
  const std::string json = R"({"inputs":[{"name":"table_name","value":"incident"},)"
                           R"({"name":"script","value":"","scriptActive":true,"script":"return 1;"}]})";
  auto values = model::DecodeCompressedValues(apply::EncodeStoredValues(json));
  ASSERT_TRUE(values) << values.error().message();
  ASSERT_EQ(values->size(), 2u);
  EXPECT_EQ((*values)[0].Name, "table_name");
  EXPECT_EQ((*values)[0].Value, "incident");
  EXPECT_TRUE((*values)[1].ScriptActive);
  EXPECT_EQ((*values)[1].Script, "return 1;");
}

TEST(EncodeFlowTest, WritesADraftInactiveFlowWhateverTheDocumentSays) {
  auto def = schema::Parse(R"(name: Escalate
type: flow
status: published
active: true
trigger:
  type: record_created
  table: incident
variables:
  - name: counter
    type: integer
steps:
  - action: log
    id: note
    inputs:
      message: "New $trigger.current.number"
  - if: priority is 1
    inputs:
      condition: "$trigger.current.priority=1"
    then:
      - set_flow_variables: Count
        inputs:
          counter: "1"
)");
  ASSERT_TRUE(def) << def.error().message();
  auto ids = apply::CountingIds();
  const apply::Layout layout = apply::LayOut(*def, *ids);
  // An action resolves to its definition, and that definition to the snapshot it runs. The ids
  // within a group differ in their last digit, so a swapped one shows in the checks below.
  apply::ResolvedNames names;
  names.actions["log"] = {"a0000000000000000000000000000001", "Log"};
  names.actionSnapshots["a0000000000000000000000000000001"] = "a0000000000000000000000000000004";
  names.logic["If"] = {"a0000000000000000000000000000002", "If"};
  names.logic["Set Flow Variables"] = {"a0000000000000000000000000000003", "Set Flow Variables"};
  names.triggerInputs["table"] = {"b0000000000000000000000000000001", "1", ""};
  // The condition input is resolved too, but the document's trigger gives no condition. The count
  // of nine calls shows that no record is written for it.
  names.triggerInputs["condition"] = {"b0000000000000000000000000000002", "100", ""};
  auto plan = apply::EncodeFlow(*def, layout, names, *ids);
  ASSERT_TRUE(plan) << plan.error().message();
  // flow, trigger, its table, the trigger's flow inputs current and
  // table_name, the variable, three steps
  ASSERT_EQ(plan->calls.size(), 9u);
  // Calls are read by position from here on: 2 is the trigger's table, 5 the variable, 6 to 8 the
  // steps. A record added to the plan shifts those after it.
  const apply::Call& flow = plan->calls[0];
  EXPECT_EQ(flow.table, "sys_hub_flow");
  EXPECT_EQ(value(flow, "status"), "draft");
  EXPECT_EQ(value(flow, "active"), "false");
  EXPECT_EQ(value(flow, "internal_name"), "escalate");
  EXPECT_NE(value(flow, "label_cache").find("Created_1.current.number"), std::string::npos);
  const apply::Call& trigger = plan->calls[1];
  EXPECT_EQ(trigger.table, "sys_hub_trigger_instance");
  EXPECT_EQ(value(trigger, "trigger_type"), "record_create");
  EXPECT_EQ(value(trigger, "name"), "Created");
  // The trigger's table is a value record of it; no condition, no record.
  const apply::Call& table = plan->calls[2];
  EXPECT_EQ(table.table, "sys_variable_value");
  EXPECT_EQ(value(table, "document"), "sys_hub_trigger_instance");
  EXPECT_EQ(value(table, "document_key"), trigger.sysID);
  EXPECT_EQ(value(table, "variable"), "b0000000000000000000000000000001");
  EXPECT_EQ(value(table, "value"), "incident");
  // document_key holds the trigger's sys_id, so this record depends on the trigger and must lie
  // deeper than it.
  EXPECT_GT(table.depth, trigger.depth);
  EXPECT_EQ(value(plan->calls[3], "element"), "current");
  EXPECT_EQ(value(plan->calls[4], "element"), "table_name");
  const apply::Call& counter = plan->calls[5];
  EXPECT_EQ(value(counter, "element"), "counter");
  EXPECT_EQ(value(counter, "name"), "var__m_sys_hub_flow_variable_" + plan->flowSysID);
  EXPECT_EQ(value(counter, "model"), plan->flowSysID);
  EXPECT_FALSE(plan->notes.empty());  // the published/active request is not followed

  // The Log action's "message" is stored under its ServiceNow name, with its
  // pill, and the step names the snapshot it runs and its definition.
  const apply::Call& log = plan->calls[6];
  EXPECT_EQ(value(log, "action_type"), "a0000000000000000000000000000004");
  EXPECT_EQ(value(log, "compiled_snapshot"), "a0000000000000000000000000000004");
  EXPECT_EQ(value(log, "action_type_parent"), "a0000000000000000000000000000001");
  auto logValues = model::DecodeCompressedValues(value(log, "values"));
  ASSERT_TRUE(logValues);
  ASSERT_EQ(logValues->size(), 1u);
  EXPECT_EQ((*logValues)[0].Name, "log_message");
  EXPECT_EQ((*logValues)[0].Value, "New {{Created_1.current.number}}");

  // The If keeps its condition input and stores its text as the condition's name.
  auto ifValues = model::DecodeCompressedValues(value(plan->calls[7], "values"));
  ASSERT_TRUE(ifValues);
  ASSERT_EQ(ifValues->size(), 2u);
  // Entry 0 is the condition input; the text after "if:" in the document comes second.
  EXPECT_EQ((*ifValues)[1].Name, "condition_name");
  EXPECT_EQ((*ifValues)[1].Value, "priority is 1");
  // The calls are a flat list, so the nesting under "then" is carried by this link from the inner
  // step to the If.
  EXPECT_EQ(value(plan->calls[8], "parent_ui_id"), value(plan->calls[7], "ui_id"));
  // Set Flow Variables lists its inputs as inputs and as variables, and
  // names the variables it sets.
  auto setValues = model::DecodeCompressedValues(value(plan->calls[8], "values"));
  ASSERT_TRUE(setValues);
  // The single input counter gives two entries, the second with the category variable.
  ASSERT_EQ(setValues->size(), 2u);
  EXPECT_EQ((*setValues)[1].Category, "variable");
  EXPECT_EQ(value(plan->calls[8], "flow_variables_assigned"), "counter");
  // Every sys_id is minted here, and each only once.
  std::set<std::string> seen;
  for (const auto& c : plan->calls) {
    // The id is carried twice, as the call's sysID and as a field, and the two must agree. insert
    // gives false in second when the id was already there, which catches a duplicate anywhere in
    // the plan.
    EXPECT_EQ(value(c, "sys_id"), c.sysID);
    EXPECT_TRUE(seen.insert(c.sysID).second) << c.sysID;
  }
}

}  // namespace
