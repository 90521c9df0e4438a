/*
 * Checks how a flow model becomes a schema::FlowDef: its trigger, its steps with their inputs and
 * conditions, and its header, stages and metadata. Small builders make the model steps; some tests
 * pass them straight to convertStep or convertSteps, others run a whole flow through FlowToDef. A
 * detail::Conversion carries the export form and an optional notes list, which tests read to see
 * what could not be carried over. Else, Else If and Catch blocks find their owner by matching
 * ConnectedTo against a UIID, so the ids given to the builders decide where a block lands.
 */
#include <gtest/gtest.h>

#include "convert/flow_to_def.h"
#include "convert/flow_to_def_detail.h"
#include "convert/step_values.h"
#include "convert/step_values_detail.h"
#include "convert/trigger.h"
#include "convert/trigger_detail.h"
#include "schema/flow_def.h"
#include "schema/validate.h"

namespace {

using model::Step;
using model::StepKind;
using model::StepPtr;
using model::StepValue;
// The clean form leaves out the flow's sys_id, the step ids and the metadata, which the other form
// writes. Tests that look at ids must therefore pick WithIdentities.
constexpr auto Clean = convert::ExportForm::Clean;
constexpr auto WithIdentities = convert::ExportForm::WithIdentities;

// A converted step's type key as the document writes it: "action: log".
std::string typeKey(const schema::StepDef& d) { return std::string(d.TypeName()) + ": " + d.TypeText; }

StepPtr step(StepKind kind, std::string name, std::string uiid = "", std::vector<StepPtr> children = {}) {
  auto s = std::make_shared<Step>();
  s->Kind = kind;
  s->Name = std::move(name);
  s->UIID = std::move(uiid);
  // The sys_id follows from the UI id, "ua" giving "sys-ua", so a test can predict it. A step
  // without a UI id gets neither.
  s->SysID = s->UIID.empty() ? "" : "sys-" + s->UIID;
  s->Children = std::move(children);
  return s;
}

// Builds a block that continues another one. connectedTo holds the UIID of that block, and an
// empty string leaves the link open, so the block's position among its siblings or parent has to
// settle where it belongs.
StepPtr linked(StepKind kind, std::string uiid, std::string connectedTo, std::vector<StepPtr> children) {
  auto s = step(kind,
                kind == StepKind::Else    ? "Else"
                : kind == StepKind::Catch ? "Catch"
                                          : "Else If",
                std::move(uiid), std::move(children));
  s->ConnectedTo = std::move(connectedTo);
  return s;
}

// Value and display text are set separately because the conversion chooses between them; a test
// that omits the display text exercises the plain value.
StepValue value(std::string name, std::string v, std::string display = "") {
  StepValue sv;
  sv.Name = std::move(name);
  sv.Value = std::move(v);
  sv.DisplayValue = std::move(display);
  return sv;
}

// The type matters here: a trigger is inferred for a "flow" but not for a "subflow". Being active
// is the state that the document leaves unsaid.
model::Flow flowWith(std::vector<StepPtr> steps) {
  model::Flow f;
  f.Name = "F";
  f.Type = "flow";
  f.Active = true;
  f.Steps = std::move(steps);
  return f;
}

// A known type is renamed, as record_create becomes record_created, and an unknown one passes
// through. With an empty type the name comes from the label, lower-cased with underscores, and
// with both empty it stays empty. Table and conditions are copied in each case.
TEST(ConvertTriggerTest, TypeNames) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"record_create", "", "record_created"},
      {"email", "Inbound Email", "inbound_email"},
      {"daily", "", "daily"},
      {"custom_thing", "Custom Thing", "custom_thing"},
      {"", "Inbound SMS", "inbound_sms"},
      {"", "", ""},
  };
  for (const auto& [type, label, want] : cases) {
    model::Trigger t;
    t.Type = type;
    t.TypeLabel = label;
    t.Table = "incident";
    t.Conditions = "priority=1";
    const auto d = convert::convertTrigger(t);
    EXPECT_EQ(d.Type, want) << type << "/" << label;
    EXPECT_EQ(d.Table, "incident");
    EXPECT_EQ(d.Conditions, "priority=1");
  }
}

TEST(InferTriggerTest, FromDataPills) {
  model::Flow f = flowWith({});
  model::DataPill other;
  other.Name = "Created_1.current.short_description";
  model::DataPill record;
  record.Name = "Created_1.current";
  record.Reference = "incident";
  // The pill for a single field comes first and has no reference. The table must still be found,
  // from the later pill that stands for the record itself.
  f.DataPills = {other, record};
  auto d = convert::FlowToDef(f, Clean);
  ASSERT_TRUE(d.Trigger);
  EXPECT_EQ(d.Trigger->Type, "record_created");
  EXPECT_EQ(d.Trigger->Table, "incident");

  // A catalog trigger takes its table from the request item pill.
  model::DataPill item;
  item.Name = "Service Catalog_1.request_item";
  item.Reference = "sc_req_item";
  f.DataPills = {item};
  d = convert::FlowToDef(f, Clean);
  ASSERT_TRUE(d.Trigger);
  EXPECT_EQ(d.Trigger->Type, "service_catalog");
  EXPECT_EQ(d.Trigger->Table, "sc_req_item");

  // Subflows never get an inferred trigger.
  f.Type = "subflow";
  // The request item pill is still in place, so only the change of type can account for the
  // missing trigger.
  EXPECT_FALSE(convert::FlowToDef(f, Clean).Trigger);
}

TEST(InferTriggerTest, FromPillReferencesInStepValues) {
  auto log = step(StepKind::Action, "Log");
  log->Values = {value("log_message", "Updated {{Updated_1.current.number}} now")};
  // The log step sits inside an If, so the search for pills has to descend into children.
  auto outer = step(StepKind::If, "If", "i", {log});
  model::Flow f = flowWith({outer});
  auto d = convert::FlowToDef(f, Clean);
  ASSERT_TRUE(d.Trigger);
  EXPECT_EQ(d.Trigger->Type, "record_updated");
  // Text in a step value names the trigger but carries no reference to a table, so the type is
  // known and the table stays empty.
  EXPECT_EQ(d.Trigger->Table, "");

  // Without a pill that names a trigger there is no trigger block.
  log->Values = {value("log_message", "{{abc.def}} and {{Updated_1}}")};
  // The model shares its steps by pointer, so replacing the values on log changes what f holds.
  // Neither pill is enough: abc is no known trigger, and Updated_1 stands alone with no path after
  // it.
  EXPECT_FALSE(convert::FlowToDef(f, Clean).Trigger);
  // A pill runs from "{{" to the next "}}". That gives "a", then an empty pill that is skipped,
  // then "{b" because the third brace belongs to the text. The loose " x}}" has no opening and
  // "{{c}" is not closed, so neither adds anything.
  EXPECT_EQ(convert::detail::extractPillRefs("{{a}}{{}}{{{b}} x}} {{c}"), (std::vector<std::string>{"a", "{b"}));
}

// The lookup ignores case but otherwise needs the exact name. "Lookup Records" has no alias and is
// therefore written as it stands, with its capitals and space.
TEST(ConvertStepTest, ActionAliasesByLowerCasedName) {
  const std::pair<const char*, const char*> cases[] = {
      {"Look Up Record", "lookup_record"},      {"look up record", "lookup_record"},
      {"Lookup Records", "Lookup Records"},     {"PowerShell", "power_shell"},
      {"My Custom Action", "My Custom Action"},
  };
  for (const auto& [name, want] : cases) {
    convert::detail::Conversion c;
    EXPECT_EQ(typeKey(convert::detail::convertStep(*step(StepKind::Action, name), c)), std::string("action: ") + want);
  }
}

// The alias depends on the action as well as on the input: table_name turns into table for Create
// Record but stays table_name for Delete Record. Without an action name nothing is renamed.
TEST(ConvertStepValuesTest, InputAliasesPerAction) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"Create Record", "table_name", "table"},
      {"Delete Record", "table_name", "table_name"},
      {"Send Email", "ah_cc", "cc"},
      {"Create Task", "field_values", "values"},
      {"Log", "log_level", "level"},
      {"", "table_name", "table_name"},
  };
  for (const auto& [action, input, want] : cases) {
    auto got = convert::convertStepValues({value(input, "x")}, action);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->count(want), 1u) << action << "/" << input;
  }
}

// A script replaces the value only while ScriptActive is set, so "code" keeps its plain text
// although it has a Script. An empty value falls back to the display text, and an input that has
// neither is left out.
TEST(ConvertStepValuesTest, ValueForms) {
  StepValue script = value("script", "ignored");
  script.ScriptActive = true;
  script.Script = "var x = 1;\nreturn x;";
  StepValue inactive = value("code", "plain text");
  inactive.Script = "unused();";
  const auto got =
      convert::convertStepValues({script, inactive, value("shown", "", "Display only"), value("empty", ""),
                                  value("values", "state=6^active=true"), value("other", "state=6^active=true")},
                                 "");
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->at("script").IsComplex);
  EXPECT_EQ(got->at("script").Forms->Script, "var x = 1;\nreturn x;");
  EXPECT_FALSE(got->at("code").IsComplex);
  EXPECT_EQ(got->at("code").String, "plain text");
  EXPECT_EQ(got->at("shown").String, "Display only");
  EXPECT_EQ(got->count("empty"), 0u);
  // The map is ordered by key, so active comes before state, while String below keeps the query in
  // its first order.
  EXPECT_EQ(got->at("values").FieldMap, (std::map<std::string, std::string>{{"active", "true"}, {"state", "6"}}));
  EXPECT_EQ(got->at("values").String, "state=6^active=true");
  // The same query text under another input name is not split into fields; it stays plain text.
  EXPECT_TRUE(got->at("other").FieldMap.empty());

  // When no input remains, the result is an empty optional rather than an empty map, which is why
  // the tests above assert got before reading it.
  EXPECT_FALSE(convert::convertStepValues({}, "Log"));
  EXPECT_FALSE(convert::convertStepValues({value("a", "")}, "Log"));
}

// The text is split at "^" and each part at its first "=", so "b=x=y" gives b the value "x=y".
// Empty parts are skipped and a repeated name keeps its last value. One part that is not a plain
// equality rejects the whole query: another operator, an ordering, a missing name, or a bare OR,
// NQ or EQ. "ORpriority=1" does contain an equality, so it is kept with ORpriority as the field
// name.
TEST(ParseEncodedQueryTest, OnlyPlainConjunctionsOfEqualities) {
  using Map = std::map<std::string, std::string>;
  const std::pair<const char*, std::optional<Map>> cases[] = {
      {"state=6^active=true", Map{{"state", "6"}, {"active", "true"}}},
      {"state=6^ORpriority=1", Map{{"state", "6"}, {"ORpriority", "1"}}},
      {"state!=6", std::nullopt},
      {"priority>=2", std::nullopt},
      {"priority<2", std::nullopt},
      {"state=6^ORDERBYnumber", std::nullopt},
      {"state=6^orderbydescnumber", std::nullopt},
      {"state=6^OR^priority=1", std::nullopt},
      {"state=6^NQpriority=1", Map{{"state", "6"}, {"NQpriority", "1"}}},
      {"state=6^NQ^priority=1", std::nullopt},
      {"=6", std::nullopt},
      {"state=6^EQ", std::nullopt},
      {"", std::nullopt},
      {"no equals", std::nullopt},
      {"a=1^^b=x=y^", Map{{"a", "1"}, {"b", "x=y"}}},
      {"a=1^a=2", Map{{"a", "2"}}},
      {"a=", Map{{"a", ""}}},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(convert::detail::parseEncodedQueryToFieldMap(text), want) << text;
}

TEST(ConditionFromValuesTest, NamedConditionWinsThenPlainThenTrue) {
  // Both a missing condition and one that is present but empty come out as the text true, so an If
  // has a condition to write in either case.
  EXPECT_EQ(convert::conditionFromValues({}), "true");
  EXPECT_EQ(convert::conditionFromValues({value("condition", "", "")}), "true");
  EXPECT_EQ(convert::conditionFromValues({value("condition", "a=1"), value("condition_label", "", "A is 1")}),
            "A is 1");
  // Display text is preferred to the encoded value, since both are present here and "A is one" is
  // returned.
  EXPECT_EQ(convert::conditionFromValues({value("condition", "a=1", "A is one")}), "A is one");
  // When the same named condition occurs twice, the later one counts.
  EXPECT_EQ(convert::conditionFromValues({value("condition_name", "first"), value("condition_name", "second")}),
            "second");
  // An If without a condition writes the text true, quoted so it reads back as text.
  model::Flow f = flowWith({step(StepKind::If, "If", "i", {step(StepKind::Action, "Log")})});
  // The check goes through the writer because the quotes exist only in the YAML text; unquoted,
  // true would read as a boolean.
  const std::string yaml = schema::Write(convert::FlowToDef(f, Clean));
  EXPECT_NE(yaml.find("    - if: \"true\"\n"), std::string::npos) << yaml;
}

TEST(ConvertStepTest, KindsAndTheirTypeKeys) {
  convert::detail::Conversion c;
  auto sub = step(StepKind::Subflow, "Notify");
  sub->SubflowName = "Notify Team";
  EXPECT_EQ(typeKey(convert::detail::convertStep(*sub, c)), "subflow: Notify Team");
  // Once a sys_id is set it takes the place of the subflow's name in the type key.
  sub->SubflowSysID = "0123";
  EXPECT_EQ(typeKey(convert::detail::convertStep(*sub, c)), "subflow: 0123");

  // An unnamed For Each has no type key left.
  const auto unnamed =
      convert::detail::convertStep(*step(StepKind::ForEach, "", "", {step(StepKind::Action, "Log")}), c);
  // The step has no type key to write, yet its child is still converted and kept under Do.
  EXPECT_EQ(unnamed.TypeKeyCount(), 0);
  EXPECT_EQ(unnamed.Do.size(), 1u);

  const std::tuple<StepKind, const char*> keyed[] = {
      {StepKind::Wait, "wait"},
      {StepKind::End, "end"},
      {StepKind::Decision, "decision"},
      {StepKind::SetFlowVariables, "set_flow_variables"},
      {StepKind::AssignOutputs, "assign_outputs"},
      {StepKind::DoUntil, "do_until"},
  };
  for (const auto& [kind, type] : keyed) {
    EXPECT_EQ(typeKey(convert::detail::convertStep(*step(kind, "N"), c)), std::string(type) + ": N");
  }
  // 42 is cast to a kind that the conversion does not know. It must yield a step without a type
  // key instead of borrowing that of some other kind.
  EXPECT_EQ(convert::detail::convertStep(*step(static_cast<StepKind>(42), "N"), c).TypeKeyCount(), 0);
}

// A synthetic container has no entry of its own: its children take its place in the parent's list,
// in order. First, then Log and End from the action container, then Wait from the parallel one
// make four steps.
TEST(ConvertStepsTest, SyntheticContainersDissolve) {
  auto container =
      step(StepKind::Action, "Container", "c", {step(StepKind::Action, "Log"), step(StepKind::End, "End")});
  container->IsSynthetic = true;
  auto nested = step(StepKind::Parallel, "Parallel Branch", "n", {step(StepKind::Wait, "Wait")});
  nested->IsSynthetic = true;
  convert::detail::Conversion c;
  const auto out = convert::detail::convertSteps({step(StepKind::Action, "First"), container, nested}, c);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0].Name, "First");
  EXPECT_EQ(typeKey(out[1]), "action: log");
  EXPECT_EQ(typeKey(out[2]), "end: End");
  EXPECT_EQ(typeKey(out[3]), "wait: Wait");
}

// Both Else blocks are stored among the outer If's children, so nesting alone cannot tell them
// apart. ConnectedTo does: "in" sends InnerElse to the inner If, and "out" keeps OuterElse with
// the outer one.
TEST(IfBlocksTest, ElseOfANestedIfGoesToThatIf) {
  auto inner = step(StepKind::If, "Inner", "in", {step(StepKind::Action, "A")});
  auto outerElse = linked(StepKind::Else, "oe", "out", {step(StepKind::Action, "OuterElse")});
  auto innerElse = linked(StepKind::Else, "ie", "in", {step(StepKind::Action, "InnerElse")});
  auto outer = step(StepKind::If, "Outer", "out", {inner, innerElse, outerElse});
  convert::detail::Conversion c;
  const auto d = convert::detail::convertStep(*outer, c);
  ASSERT_EQ(d.Then.size(), 1u);
  EXPECT_EQ(d.Then[0].Name, "Inner");
  ASSERT_EQ(d.Then[0].Else.size(), 1u);
  EXPECT_EQ(d.Then[0].Else[0].Name, "InnerElse");
  ASSERT_EQ(d.Else.size(), 1u);
  EXPECT_EQ(d.Else[0].Name, "OuterElse");
  // The model is only read.
  EXPECT_EQ(inner->Children.size(), 1u);
}

TEST(IfBlocksTest, ElseIfsWithConditionsAndInputs) {
  auto e1 = linked(StepKind::ElseIf, "e1", "i", {step(StepKind::Action, "One", "u1")});
  e1->Values = {value("condition", "p=1", "Priority is 1"), value("table_name", "incident")};
  // With no link and no children, this block still joins the If that contains it. Its condition
  // becomes true and its Then stays empty.
  auto e2 = linked(StepKind::ElseIf, "e2", "", {});
  auto i = step(StepKind::If, "If", "i", {step(StepKind::Action, "Then"), e1, e2});
  convert::detail::Conversion c;
  // Step ids are written only in this form; without it the checks on "one" and "if" below would
  // meet empty strings.
  c.form = WithIdentities;
  const auto d = convert::detail::convertStep(*i, c);
  ASSERT_EQ(d.ElseIfs.size(), 2u);
  EXPECT_EQ(d.ElseIfs[0].Condition, "Priority is 1");
  EXPECT_EQ(d.ElseIfs[0].Inputs.at("table_name").String, "incident");  // no action, so no alias
  EXPECT_EQ(d.ElseIfs[0].Then[0].ID, "one");
  EXPECT_EQ(d.ElseIfs[1].Condition, "true");
  EXPECT_TRUE(d.ElseIfs[1].Then.empty());
  EXPECT_TRUE(d.Else.empty());
  EXPECT_EQ(d.ID, "if");
}

// Blocks chained to an Else If stay with the If that chain starts from: an
// Else If continuing an Else If is the next else_if entry, an Else continuing
// an Else If is the If's else. That is what the chain means when it runs.
TEST(IfBlocksTest, BlocksChainedToAnElseIfJoinItsIf) {
  auto e1 = linked(StepKind::ElseIf, "e1", "i", {step(StepKind::Action, "One")});
  auto e2 = linked(StepKind::ElseIf, "e2", "e1", {step(StepKind::Action, "Two")});
  auto el = linked(StepKind::Else, "el", "e2", {step(StepKind::Action, "Otherwise")});
  auto i = step(StepKind::If, "If", "i", {step(StepKind::Action, "Then"), e1, e2, el});
  convert::detail::Conversion c;
  const auto d = convert::detail::convertStep(*i, c);
  ASSERT_EQ(d.ElseIfs.size(), 2u);
  EXPECT_EQ(d.ElseIfs[0].Then[0].Name, "One");
  EXPECT_EQ(d.ElseIfs[1].Then[0].Name, "Two");
  ASSERT_EQ(d.Else.size(), 1u);
  EXPECT_EQ(d.Else[0].Name, "Otherwise");

  // The same chain hanging off a nested If goes with that nested If.
  auto ne1 = linked(StepKind::ElseIf, "ne1", "n", {step(StepKind::Action, "NestedOne")});
  auto nel = linked(StepKind::Else, "nel", "ne1", {step(StepKind::Action, "NestedElse")});
  auto nested = step(StepKind::If, "Nested", "n", {step(StepKind::Action, "NestedThen")});
  // The Else is listed before the Else If it continues, so the chain has to be resolved whatever
  // the order of the siblings. Both blocks leave the outer If, whose own lists must stay empty.
  auto outer = step(StepKind::If, "Outer", "o", {nested, nel, ne1});
  const auto o = convert::detail::convertStep(*outer, c);
  ASSERT_EQ(o.Then.size(), 1u);
  EXPECT_TRUE(o.ElseIfs.empty());
  EXPECT_TRUE(o.Else.empty());
  ASSERT_EQ(o.Then[0].ElseIfs.size(), 1u);
  EXPECT_EQ(o.Then[0].ElseIfs[0].Then[0].Name, "NestedOne");
  ASSERT_EQ(o.Then[0].Else.size(), 1u);
  EXPECT_EQ(o.Then[0].Else[0].Name, "NestedElse");
}

// Flow Designer stores an If's Else If and Else blocks, and a Try's Catch, as
// siblings that name the block they continue.
TEST(IfBlocksTest, SiblingBlocksJoinTheBlockTheyContinue) {
  auto i = step(StepKind::If, "If", "i", {step(StepKind::Action, "Then")});
  auto e = linked(StepKind::ElseIf, "e", "i", {step(StepKind::Action, "Elif")});
  auto el = linked(StepKind::Else, "el", "i", {step(StepKind::Action, "Otherwise")});
  auto t = step(StepKind::Try, "Try", "t", {step(StepKind::Action, "Body")});
  auto ca = linked(StepKind::Catch, "ca", "t", {step(StepKind::Action, "Handler")});
  convert::detail::Conversion c;
  const auto out = convert::detail::convertSteps({i, e, el, t, ca, step(StepKind::End, "End")}, c);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].ElseIfs.size(), 1u);
  EXPECT_EQ(out[0].Else.size(), 1u);
  EXPECT_EQ(out[1].Do[0].Name, "Body");
  ASSERT_EQ(out[1].Catch.size(), 1u);
  EXPECT_EQ(out[1].Catch[0].Name, "Handler");
  EXPECT_EQ(typeKey(out[2]), "end: End");
}

TEST(IfBlocksTest, OrphanBlocks) {
  convert::ExportNotes notes;
  convert::detail::Conversion c;
  c.notes = &notes;
  // Each of the three blocks has no owner to join, and they end differently. Else and Catch become
  // placeholder actions with a comment, while the Else If can stand alone and turns into an If
  // that keeps its step. The Catch has no children to lose, so only the Else leads to a note.
  const auto out = convert::detail::convertSteps(
      {linked(StepKind::Else, "x", "gone", {step(StepKind::Action, "Lost")}), linked(StepKind::Catch, "y", "", {}),
       linked(StepKind::ElseIf, "z", "", {step(StepKind::Action, "Kept")})},
      c);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(typeKey(out[0]), "action: Else");
  EXPECT_EQ(out[0].Comment, "orphan else block (no matching if)");
  EXPECT_TRUE(out[0].Do.empty());
  EXPECT_EQ(typeKey(out[1]), "action: Catch");
  EXPECT_EQ(out[1].Comment, "orphan catch block (no matching try)");
  EXPECT_EQ(typeKey(out[2]), "if: true");
  EXPECT_EQ(out[2].Then[0].Name, "Kept");
  // The orphan Else's steps cannot travel; that is said.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].step, "Else");
}

// A linked Catch goes to the inner Try, while the two unlinked ones fall to the Try that holds
// them. That Try has room for one handler list, so the second replaces the first, and a single
// note records it.
TEST(TryBlocksTest, CatchOfANestedTryAndALaterCatchReplacing) {
  auto inner = step(StepKind::Try, "Inner", "it", {step(StepKind::Action, "InnerBody")});
  auto innerCatch = linked(StepKind::Catch, "ic", "it", {step(StepKind::Action, "InnerHandler")});
  auto first = linked(StepKind::Catch, "c1", "", {step(StepKind::Action, "Dropped")});
  auto second = linked(StepKind::Catch, "c2", "", {step(StepKind::Action, "Handler")});
  auto outer = step(StepKind::Try, "Outer", "ot", {inner, innerCatch, first, second});
  convert::ExportNotes notes;
  convert::detail::Conversion c;
  c.notes = &notes;
  const auto d = convert::detail::convertStep(*outer, c);
  ASSERT_EQ(d.Do.size(), 1u);
  EXPECT_EQ(d.Do[0].Catch[0].Name, "InnerHandler");
  ASSERT_EQ(d.Catch.size(), 1u);
  EXPECT_EQ(d.Catch[0].Name, "Handler");
  ASSERT_EQ(notes.size(), 1u);
}

// The children of a Parallel are containers, one for each branch, and are not written as steps.
// Branch sizes 1 and 2 show that each container's steps stay together.
TEST(ParallelTest, OneBranchPerChildContainer) {
  auto b1 = step(StepKind::Parallel, "Parallel Branch", "b1", {step(StepKind::Action, "A")});
  auto b2 =
      step(StepKind::Parallel, "Parallel Branch", "b2", {step(StepKind::Action, "B"), step(StepKind::Action, "C")});
  convert::detail::Conversion c;
  const auto d =
      convert::detail::convertStep(*step(StepKind::Parallel, "Do the following in Parallel", "p", {b1, b2}), c);
  EXPECT_EQ(typeKey(d), "parallel: Do the following in Parallel");
  ASSERT_EQ(d.Branches.size(), 2u);
  EXPECT_EQ(d.Branches[0].size(), 1u);
  EXPECT_EQ(d.Branches[1].size(), 2u);
}

// Stage references count blocks in depth-first order from 1, including the Else: A is 1, B 2, the
// Else 3, C 4 and D 5. The index list below can only be understood with these numbers in mind.
TEST(FlowToDefTest, HeaderVariablesAndStages) {
  // A (an If with then B and an else with C), then D.
  auto a = step(
      StepKind::If, "A", "ua",
      {step(StepKind::Action, "B", "ub"), linked(StepKind::Else, "ue", "ua", {step(StepKind::Action, "C", "uc")})});
  model::Flow f = flowWith({a, step(StepKind::Action, "D", "ud")});
  f.SysID = "5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60";
  f.Active = false;
  f.ScopeSysID = "scope-id";
  f.Scope = "Scope Name";
  model::Variable v;
  v.Name = "Display Name";
  // Element is the variable's name in the document when it is set; Name serves only as a fallback.
  // The same v is reused for the input with Element cleared, which tests both paths.
  v.Element = "u_count";
  v.Type = "integer";
  v.MaxLength = 40;
  v.IsArray = true;
  v.SysID = "var-sys";
  f.Variables = {v};
  v.Element = "";
  f.Inputs = {v};
  model::FlowStage st;
  st.Label = "Stage";
  st.Value = "stage";
  st.SysID = "stage-sys";
  // The order is deliberate, because references must keep it: 1 and 5 are top-level steps, 3 is
  // the Else, 0 is no valid number and 2 is nested.
  st.ComponentIndexes = {1, 5, 3, 0, 2};
  st.AlwaysShow = true;
  f.Stages = {st};

  const auto clean = convert::FlowToDef(f, Clean);
  EXPECT_EQ(clean.Schema, "nebula");
  EXPECT_EQ(clean.SysID, "");
  EXPECT_EQ(clean.Active, std::optional<bool>(false));
  // The scope's sys_id is preferred over its name when both are present.
  EXPECT_EQ(clean.Scope, "scope-id");
  EXPECT_EQ(clean.Variables[0].Name, "u_count");
  EXPECT_EQ(clean.Inputs[0].Name, "Display Name");
  EXPECT_TRUE(clean.Variables[0].Array);
  // Five indexes went in; dropping the 0 leaves four.
  ASSERT_EQ(clean.Stages[0].Steps.size(), 4u);  // component 0 names no step
  for (const auto& r : clean.Stages[0].Steps) EXPECT_EQ(r.ID, "");
  EXPECT_EQ(clean.Stages[0].AlwaysShow, std::optional<bool>(true));
  EXPECT_FALSE(clean.Metadata);
  EXPECT_EQ(clean.Steps[0].ID, "");

  convert::ExportNotes notes;
  const auto ids = convert::FlowToDef(f, WithIdentities, &notes);
  EXPECT_EQ(ids.SysID, f.SysID);
  const auto& refs = ids.Stages[0].Steps;
  // Top-level steps are named by the id made from their names. The other references have no id and
  // keep their number.
  EXPECT_EQ(refs[0].ID, "a");
  EXPECT_EQ(refs[1].ID, "d");
  EXPECT_EQ(refs[2].ID, "");  // the else block itself
  EXPECT_EQ(refs[2].Index, 3);
  // B is nested: a stage names only top-level steps by id, so it stays 2.
  EXPECT_EQ(refs[3].ID, "");
  EXPECT_EQ(refs[3].Index, 2);
  // Component 0 is left out, so that the document validates, and said.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].input, "stages");
  EXPECT_EQ(notes[0].what,
            "stage \"Stage\" refers to component 0, which is not an order number (they count from 1); the "
            "reference is left out");
  // rfind with position 0 matches only at the start, so this refuses problems reported under
  // "stages" and lets the others pass.
  for (const auto& p : schema::Problems(ids)) EXPECT_NE(p.message.rfind("stages", 0), 0u) << p.message;
  ASSERT_TRUE(ids.Metadata);
  // Metadata is keyed by the names the document uses: the stage's value, and for a variable its
  // element or else its display name. A different key could not be matched to its entry.
  EXPECT_EQ(ids.Metadata->Stages.at("stage"), "stage-sys");
  EXPECT_EQ(ids.Metadata->Variables.at("u_count"), "var-sys");
  EXPECT_EQ(ids.Metadata->Inputs.at("Display Name"), "var-sys");
  EXPECT_EQ(ids.Steps[0].UUID, "ua");

  model::Flow active = flowWith({});
  // An active flow leaves the field unset rather than writing true, so only an inactive one
  // mentions it.
  EXPECT_FALSE(convert::FlowToDef(active, Clean).Active);
  EXPECT_FALSE(convert::FlowToDef(active, Clean).Trigger);
}

// An id needs a UI id behind it. The first Log gets none and does not use up the name either, so
// the second is plain "log" and is the only entry in the step metadata.
TEST(FlowToDefTest, StepsWithoutUIIDGetNoID) {
  model::Flow f = flowWith({step(StepKind::Action, "Log", ""), step(StepKind::Action, "Log", "u2")});
  const auto d = convert::FlowToDef(f, WithIdentities);
  EXPECT_EQ(d.Steps[0].ID, "");
  EXPECT_EQ(d.Steps[1].ID, "log");
  EXPECT_EQ(d.Metadata->Steps.count(""), 0u);
  EXPECT_EQ(d.Metadata->Steps.size(), 1u);
}

TEST(FlowToDefTest, TextThatIsNotUTF8IsRepairedAndNoted) {
  auto log = step(StepKind::Action, "Log");
  log->Values = {value("log_message", "caf\xE9 latin-1")};
  model::Flow f = flowWith({log});
  convert::ExportNotes notes;
  const auto d = convert::FlowToDef(f, Clean, &notes);
  // The lone byte E9 is not valid UTF-8 and is replaced by U+FFFD, which is EF BF BD in UTF-8. The
  // rest of the text is unchanged.
  EXPECT_EQ(d.Steps[0].Inputs.at("message").String, "caf\xEF\xBF\xBD latin-1");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].step, "Log");
  // The note gives the input's name as the document has it, after log_message has been renamed to
  // message.
  EXPECT_EQ(notes[0].input, "message");
}

}  // namespace
