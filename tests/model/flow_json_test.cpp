/*
 * Flows are written to JSON and searched for exact pieces of text, indentation included, and step
 * kinds are converted to their names and back. The first test fixes which members appear even in
 * an empty flow; the second covers the rules of nested ones. Reading a kind is lenient about
 * unknown names but strict about the JSON type.
 */
#include "model/flow_json.h"
#include "model/flow_json_detail.h"

#include <gtest/gtest.h>

namespace {

TEST(FlowJsonTest, EmptyFlowWritesOnlyAlwaysWrittenMembers) {
  model::Flow f;
  EXPECT_EQ(model::FlowToJSON(f),
            "{\n  \"sys_id\": \"\",\n  \"name\": \"\",\n  \"type\": \"\",\n  \"status\": \"\",\n"
            "  \"run_as\": \"\",\n  \"access\": \"\",\n  \"active\": false\n}\n");
}

TEST(FlowJsonTest, NestedMembersFollowTheirRules) {
  model::Flow f;
  f.SysID = "f";
  // The members are given as b, a and come out as a, b.
  f.Attributes = {{"b", "2"}, {"a", "1"}};
  model::Variable v;
  v.Name = "x";
  f.Variables.push_back(v);  // order 0 is still written
  auto step = std::make_shared<model::Step>();
  step->Kind = model::StepKind::ElseIf;
  step->Name = "<b>&";
  model::DataPill pill;
  model::Choice ch;
  ch.Label = "One";
  ch.Value = "1";
  ch.Order = 100;
  pill.Choices.push_back(ch);
  pill.UsedBy = {{"s2", {"in1", "in2"}}};
  // The output holds a plain pointer to the local pill, so the pill has to outlive the FlowToJSON
  // call.
  step->Outputs.push_back(model::StepOutput{"o", &pill});
  f.Steps.push_back(step);
  const std::string json = model::FlowToJSON(f);
  EXPECT_NE(json.find("\"attributes\": {\n    \"a\": \"1\",\n    \"b\": \"2\"\n  }"), std::string::npos);
  EXPECT_NE(json.find("\"element\": \"\",\n      \"type\": \"\",\n      \"order\": 0\n"), std::string::npos) << json;
  EXPECT_NE(json.find("\"kind\": \"Else If\""), std::string::npos);
  EXPECT_NE(json.find("\"name\": \"\\u003cb\\u003e\\u0026\""), std::string::npos);
  EXPECT_NE(json.find("\"order\": 100\n"), std::string::npos);
  EXPECT_NE(json.find("\"used_by\": {\n            \"s2\": [\n              \"in1\",\n              \"in2\"\n"),
            std::string::npos)
      << json;
  // An empty child list and a missing trigger leave no member behind, not even an empty one.
  EXPECT_EQ(json.find("\"children\""), std::string::npos);
  EXPECT_EQ(json.find("\"trigger\""), std::string::npos);
}

TEST(StepKindTest, NamesAndRoundTrips) {
  EXPECT_EQ(model::String(model::StepKind::AssignOutputs), "Assign Outputs");
  // Valid kinds run from 0 to 14, so 15 and -1 are the nearest values outside.
  EXPECT_EQ(model::String(static_cast<model::StepKind>(15)), "Unknown");
  EXPECT_EQ(model::String(static_cast<model::StepKind>(-1)), "Unknown");
  EXPECT_EQ(model::detail::marshalStepKind(static_cast<model::StepKind>(99)), "\"Unknown\"");
  for (int i = 0; i <= 14; ++i) {
    const auto kind = static_cast<model::StepKind>(i);
    model::StepKind back = model::StepKind::Wait;
    ASSERT_TRUE(model::detail::unmarshalStepKind(model::detail::marshalStepKind(kind), back).ok());
    EXPECT_EQ(back, kind);
  }
  // Names are matched with their case: "else if" is unknown and reads as Action, without an error.
  struct Case {
    const char* json;
    model::StepKind want;
  } cases[] = {{"\"else if\"", model::StepKind::Action},
               {"\"Unknown\"", model::StepKind::Action},
               {"\"\"", model::StepKind::Action},
               {"\"Else If\"", model::StepKind::ElseIf}};
  for (const auto& c : cases) {
    // Wait is none of the expected results, so a call that left the target untouched would be
    // noticed.
    model::StepKind k = model::StepKind::Wait;
    ASSERT_TRUE(model::detail::unmarshalStepKind(c.json, k).ok());
    EXPECT_EQ(k, c.want) << c.json;
  }
  model::StepKind kept = model::StepKind::Try;
  // JSON that is not a string is an error, and the target keeps its earlier value.
  EXPECT_FALSE(model::detail::unmarshalStepKind("3", kept).ok());
  EXPECT_EQ(kept, model::StepKind::Try);
}

}  // namespace
