/*
 * Pins how a step's name becomes an ID and how order numbers lead back to IDs. slugifyID does the
 * text part alone, while IdNamer adds a fallback and numbering and remembers what it has handed
 * out, so the order of take calls matters. stepNameSeed picks the text that is fed to it. The
 * order map tests build nested steps by hand and compare whole maps, so an extra entry fails just
 * as a missing one does.
 */
#include <gtest/gtest.h>

#include "convert/order_map.h"
#include "convert/step_ids.h"
#include "convert/step_ids_detail.h"

namespace {

using convert::IdNamer;
using convert::detail::slugifyID;
using model::StepKind;

TEST(SlugifyIDTest, Table) {
  // A run of separators becomes one underscore, the ends are trimmed, and a leading digit gets an
  // underscore in front. An empty slug is a valid result at this level; IdNamer is what replaces
  // it with "step".
  const std::pair<const char*, const char*> cases[] = {
      {"Log Incident", "log_incident"},
      {"2nd Approval", "_2nd_approval"},
      {"---Notify---", "notify"},
      {"Café Check", "caf_check"},
      {"ÄÖÜ", ""},
      {"", ""},
      {"Look Up  Record!!", "look_up_record"},
      {"\xE2\x84\xAA"
       "ey",
       "key"},  // KELVIN SIGN lower-cases to an ASCII k
      {"STEP_1", "step_1"},
      {"a\xff"
       "b",
       "a_b"},  // a byte that is not UTF-8 is a separator
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(slugifyID(in), want) << in;
}

TEST(IdNamerTest, SuffixesAreUniqueAcrossTheDocument) {
  IdNamer n;
  EXPECT_EQ(n.take("Log Incident"), "log_incident");
  EXPECT_EQ(n.take("Log Incident"), "log_incident_2");
  EXPECT_EQ(n.take("log incident"), "log_incident_3");

  IdNamer m;
  EXPECT_EQ(m.take("Log"), "log");
  EXPECT_EQ(m.take("Log"), "log_2");
  // The second "Log" already took log_2, so the slug of "Log 2" collides with a generated ID and
  // gets a suffix of its own.
  EXPECT_EQ(m.take("Log 2"), "log_2_2");
  // Both this text and "!!!" leave an empty slug, so they share the fallback and its numbering.
  EXPECT_EQ(m.take("Ωμέγα"), "step");
  EXPECT_EQ(m.take("!!!"), "step_2");
}

TEST(StepNameSeedTest, UnnamedStepsUseTheirKind) {
  const std::tuple<StepKind, const char*, const char*> cases[] = {
      {StepKind::ForEach, "", "for_each"},     {StepKind::Subflow, "Notify Team", "notify_team"},
      {StepKind::Subflow, "", "subflow"},      {StepKind::Action, "", "action"},
      {StepKind::ElseIf, "", "else_if"},       {StepKind::AssignOutputs, "", "assign_outputs"},
      {static_cast<StepKind>(99), "", "step"},
  };
  for (const auto& [kind, subflow, want] : cases) {
    model::Step s;
    s.Kind = kind;
    s.SubflowName = subflow;
    IdNamer n;
    EXPECT_EQ(n.take(convert::stepNameSeed(s)), want);
  }
  model::Step named;
  named.Kind = StepKind::ForEach;
  named.Name = "Each Item";
  // A given name wins over the kind and comes back as written; turning it into a slug is left to
  // take.
  EXPECT_EQ(convert::stepNameSeed(named), "Each Item");
}

schema::StepDef def(const char* id, const char* action = "log") {
  schema::StepDef s;
  s.ID = id;
  s.SetType(schema::StepType::Action, action);
  return s;
}

TEST(OrderMapTest, BlocksConsumeNumbersInDocumentOrder) {
  // A (an If with then B and else C), then D.
  schema::StepDef a;
  a.ID = "a";
  a.SetType(schema::StepType::If, "true");
  a.Then = {def("b")};
  a.Else = {def("c")};
  const std::vector<schema::StepDef> steps{a, def("d")};
  // Number 3 goes to the Else block itself, which has no ID, so c is 4 and d is 5.
  const convert::OrderToID want{{1, "a"}, {2, "b"}, {4, "c"}, {5, "d"}};
  EXPECT_EQ(convert::buildOrderToIDMap(steps), want);
}

TEST(OrderMapTest, ElseIfsCatchBranchesAndStepsWithoutIDs) {
  schema::StepDef i;
  i.SetType(schema::StepType::If, "x");
  i.Then = {def("t")};
  i.ElseIfs = {schema::ElseIfDef{"y", {}, {def("e1")}, {}}, schema::ElseIfDef{"z", {}, {def("e2")}, {}}};
  schema::StepDef t;
  t.ID = "try";
  t.SetType(schema::StepType::Try, "Try");
  t.Do = {def("body")};
  t.Catch = {def("handler")};
  schema::StepDef p;
  p.ID = "par";
  p.SetType(schema::StepType::Parallel, "P");
  p.Branches = {{def("b1")}, {def("b2"), def("")}};
  schema::StepDef loop;
  loop.SetType(schema::StepType::ForEach, "each");
  loop.Do = {def("inner")};
  const convert::OrderToID got = convert::buildOrderToIDMap({i, t, p, loop});
  // The gaps are numbers used up by something without an ID: 1 the If, 3 and 5 the else-ifs, 9 the
  // catch, 12 and 14 the branches, 16 the step with an empty ID, 17 the loop.
  const convert::OrderToID want{{2, "t"},        {4, "e1"},   {6, "e2"},  {7, "try"}, {8, "body"},
                                {10, "handler"}, {11, "par"}, {13, "b1"}, {15, "b2"}, {18, "inner"}};
  EXPECT_EQ(got, want);
}

}  // namespace
