/*
 * Hand-made instance records go in, and the tests check what the assembly code makes of them:
 * variables, the trigger, whole flows and the inputs wired onto action steps. Most tests call one
 * function of the detail namespace directly; the flow tests go through BuildFlow, which hands back
 * a result object holding either the flow or an error. Records start out default-made and a test
 * fills in the fields it depends on, so an unset field plays the part of one the instance did not
 * send.
 */
#include "model/assembly.h"

#include <gtest/gtest.h>

#include "model/assembly_detail.h"
#include "sn/fetch_pipeline.h"
#include "sn/processflow.h"
#include "support/records.h"

namespace {

using testsupport::V;
using testsupport::VD;

// The name is made from the element, so a label such as "b-name" shows that it came from the name
// and not from the element itself.
sn::SNFlowInput input(const std::string& sys, const std::string& element, const std::string& order) {
  sn::SNFlowInput r;
  r.SysID = V(sys);
  r.Element = V(element);
  r.Name = V(element + "-name");
  r.Order = V(order);
  return r;
}

TEST(VariablesTest, FirstRecordOfAKeyWinsAndOrderSorts) {
  // Five records give four variables: "3" repeats the element "b" of "1" and is dropped, although
  // its order 1 is lower than 20, because position in the input decides. An empty element is not a
  // key, so "4" and "5" both stay. The sorted orders are 0, 5, 6 and 20.
  auto vars = model::detail::buildVariablesFromInputs(
      {input("1", "b", "20"), input("2", "a", "x"), input("3", "b", "1"), input("4", "", "5"), input("5", "", "6")});
  ASSERT_EQ(vars.size(), 4u);
  EXPECT_EQ(vars[0].SysID, "2");  // order "x" reads as 0
  EXPECT_EQ(vars[0].Order, 0);
  EXPECT_EQ(vars[1].SysID, "4");
  EXPECT_EQ(vars[2].SysID, "5");
  EXPECT_EQ(vars[3].SysID, "1");
  EXPECT_EQ(vars[3].Label, "b-name");  // label, column label, then name
}

TEST(VariablesTest, FieldSources) {
  sn::SNFlowOutput r;
  // With an empty display value the type label falls back to the raw value.
  r.InternalType = VD("reference", "");
  r.Mandatory = V("true");
  r.ReadOnly = V("TRUE");
  r.MaxLength = V("-7");
  r.Attributes = V("a=1,b");
  r.InternalLink = VD("x", "X");
  r.Reference = VD("incident", "Incident");
  auto v = model::detail::buildVariablesFromOutputs({r})[0];
  EXPECT_EQ(v.TypeLabel, "reference");
  EXPECT_TRUE(v.Mandatory);
  EXPECT_FALSE(v.ReadOnly);  // only the exact text "true" counts
  // The number is taken as written; a negative length is not clamped to 0.
  EXPECT_EQ(v.MaxLength, -7);
  EXPECT_EQ(v.Attributes, (model::StringMap{{"a", "1"}, {"b", ""}}));
  // The link and the reference label take the display side of the field, "X" and not "x".
  EXPECT_EQ(v.InternalLink, "X");
  EXPECT_EQ(v.RefDisplay, "Incident");
}

TEST(TriggerTest, LabelFallbackAndTableFromPills) {
  // One record is reused and gains fields as the test goes on, so each check ranks a stronger
  // source above those before it: a known type gets a readable label, an unknown one is shown as
  // it is, and the definition's display value beats both.
  sn::SNTriggerInstance t;
  t.TriggerType = V("record_create_or_update");
  EXPECT_EQ(model::detail::buildTrigger(t, {}).TypeLabel, "Record Created or Updated");
  t.TriggerType = V("my_custom");
  EXPECT_EQ(model::detail::buildTrigger(t, {}).TypeLabel, "my_custom");
  t.TriggerDefinition = VD("d", "Created");
  EXPECT_EQ(model::detail::buildTrigger(t, {}).TypeLabel, "Created");

  // The pill that names the trigger's record supplies the table only while the record has none;
  // once the record says "problem", the pill's "incident" is passed over.
  std::vector<model::DataPill> pills(1);
  pills[0].Name = "Created_1.current";
  pills[0].Reference = "incident";
  pills[0].RefDisplay = "Incident";
  auto withPill = model::detail::buildTrigger(t, pills);
  EXPECT_EQ(withPill.Table, "incident");
  EXPECT_EQ(withPill.TableDisplay, "Incident");
  t.Table = VD("problem", "Problem");
  EXPECT_EQ(model::detail::buildTrigger(t, pills).Table, "problem");
}

TEST(TriggerTest, FromProcessFlow) {
  sn::PFTriggerInstance p;
  p.ID = "t";
  p.Type = "daily";
  p.Inputs = {sn::PFInput{}, sn::PFInput{}, sn::PFInput{}};
  p.Inputs[0].Name = "table";
  p.Inputs[0].Value = "incident";
  p.Inputs[0].DisplayValue = "Incident";
  p.Inputs[1].Name = "condition";
  p.Inputs[1].Value = "active=true";
  p.Inputs[2].Name = "table";
  p.Inputs[2].Value = "";
  // Inputs are applied in turn. The third one overwrites the table with an empty value, but it has
  // no display value of its own, so "Incident" from the first one stays.
  auto t = model::detail::buildTriggerFromProcessFlow(p);
  EXPECT_EQ(t.TypeLabel, "Daily");
  EXPECT_EQ(t.Table, "");  // the later input wins, even when empty
  EXPECT_EQ(t.TableDisplay, "Incident");
  EXPECT_EQ(t.Conditions, "active=true");
}

TEST(BuildFlowTest, MissingFlowRecordFails) {
  auto f = model::BuildFlow(sn::FlowData{});
  ASSERT_FALSE(f.ok());
  EXPECT_EQ(f.error().message(), "flow record is nil");
}

TEST(BuildFlowTest, FlowsHaveNoInputsAndBadLabelCachesGiveNoPills) {
  sn::FlowData d;
  d.Flow = std::make_shared<sn::SNFlow>();
  d.Flow->Type = V("flow");
  // A label cache that cannot be parsed does not fail the build; the flow just comes back without
  // pills.
  d.Flow->LabelCache = V("{not json");
  d.Inputs = {input("1", "a", "1")};
  auto f = model::BuildFlow(d);
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE((*f)->Inputs.empty());
  EXPECT_TRUE((*f)->DataPills.empty());
  // The same data with only the type changed: the one input record is now kept.
  d.Flow->Type = V("subflow");
  EXPECT_EQ((*model::BuildFlow(d))->Inputs.size(), 1u);
}

TEST(WireActionInputsTest, ByTypeThenCompiledSnapshotSortedByOrder) {
  auto a = std::make_shared<model::Step>();
  // The first step finds its records by action type. The second has a type that no record names,
  // so the lookup goes on to its compiled snapshot "cs".
  a->ActionTypeSID = "t1";
  auto b = std::make_shared<model::Step>();
  b->ActionTypeSID = "unknown";
  b->CompiledSnapshot = "cs";
  std::vector<model::StepPtr> roots{a, b};
  auto rec = [](const std::string& model, const std::string& element, const std::string& order) {
    sn::SNActionInput r;
    r.ModelID = V(model);
    r.Element = V(element);
    r.Order = V(order);
    r.InternalType = VD("string", "String");
    return r;
  };
  // The records for "t1" come in reverse, so the result shows the sort by order. The record with
  // an empty model id reaches neither step.
  model::detail::wireActionInputs(
      roots, {rec("t1", "second", "2"), rec("t1", "first", "1"), rec("cs", "snap", "1"), rec("", "dropped", "1")});
  ASSERT_EQ(a->Inputs.size(), 2u);
  EXPECT_EQ(a->Inputs[0].Name, "first");
  // No record sets a label, so the element name stands in for it.
  EXPECT_EQ(a->Inputs[0].Label, "first");
  EXPECT_EQ(a->Inputs[0].TypeLabel, "String");
  ASSERT_EQ(b->Inputs.size(), 1u);
  EXPECT_EQ(b->Inputs[0].Name, "snap");
}

}  // namespace
