/*
 * Checks how the sys_ids and UI ids of a flow are collected so that they can be matched to places
 * in the exported document. Containers without a step entry of their own, such as Else blocks and
 * parallel branches, get keys built from the UIID of their owner, while steps are keyed by their
 * own UIID. The collectors walk the step tree and add to a map supplied by the caller;
 * buildFlowMetadata gathers the parts for a whole flow.
 */
#include <gtest/gtest.h>

#include "convert/metadata.h"
#include "convert/metadata_detail.h"

namespace {

using model::Step;
using model::StepKind;
using model::StepPtr;

// An empty uiid also empties the sys_id, so such a step has no identity to record. The noSys case
// below clears only the sys_id, to test that part alone.
StepPtr step(StepKind kind, std::string uiid, std::vector<StepPtr> children = {}, std::string connectedTo = "") {
  auto s = std::make_shared<Step>();
  s->Kind = kind;
  s->UIID = uiid;
  s->SysID = uiid.empty() ? "" : "sys-" + uiid;
  s->ConnectedTo = std::move(connectedTo);
  s->Children = std::move(children);
  return s;
}

// std::map iterates in key order, so the expected lists must be sorted and say nothing about the
// order in which blocks were visited.
std::vector<std::string> keys(const std::map<std::string, schema::ContainerMeta>& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

// Else Ifs are numbered by the entries recorded: the one without a UIID is skipped and takes no
// number, so E1 gets index 1. The nested If sits inside E1 and is reached through it.
TEST(ContainerMetadataTest, IfBlocks) {
  auto nestedElse = step(StepKind::Else, "NE", {}, "N");
  auto nested = step(StepKind::If, "N", {nestedElse});
  auto u = step(
      StepKind::If, "U",
      {step(StepKind::ElseIf, "E0", {}, "U"), step(StepKind::ElseIf, "", {}, "U"),
       step(StepKind::ElseIf, "E1", {nested}, "U"), step(StepKind::Else, "X", {}, "U"), step(StepKind::Action, "A")});
  std::map<std::string, schema::ContainerMeta> got;
  convert::detail::collectContainerMetadata({u}, got);
  EXPECT_EQ(keys(got), (std::vector<std::string>{"N:else", "U:else", "U:else_if:0", "U:else_if:1"}));
  const auto& e1 = got.at("U:else_if:1");
  EXPECT_EQ(e1.Kind, "else_if");
  EXPECT_EQ(e1.UIID, "E1");
  EXPECT_EQ(e1.SysID, "sys-E1");
  EXPECT_EQ(e1.ConnectedTo, "U");
  EXPECT_EQ(e1.ParentUIID, "");
  EXPECT_EQ(got.at("U:else").Kind, "else");
}

// Blocks stored beside the block they continue, and blocks of a nested If
// stored among the outer If's children, are keyed under the block they
// continue, as the document places them.
TEST(ContainerMetadataTest, BlocksAreKeyedUnderTheBlockTheyContinue) {
  auto nested = step(StepKind::If, "N");
  auto outer =
      step(StepKind::If, "O", {nested, step(StepKind::Else, "NE", {}, "N"), step(StepKind::Else, "OE", {}, "O")});
  auto t = step(StepKind::Try, "T");
  std::map<std::string, schema::ContainerMeta> got;
  // One Else If stands beside the outer If and NE is stored one level too high. Both must be keyed
  // by their link, giving O:else_if:0 and N:else, or the keys would point to the wrong blocks.
  convert::detail::collectContainerMetadata(
      {outer, step(StepKind::ElseIf, "OI", {}, "O"), t, step(StepKind::Catch, "TC", {}, "T")}, got);
  EXPECT_EQ(keys(got), (std::vector<std::string>{"N:else", "O:else", "O:else_if:0", "T:catch"}));
  EXPECT_EQ(got.at("N:else").UIID, "NE");
  EXPECT_EQ(got.at("O:else").UIID, "OE");
  EXPECT_EQ(got.at("O:else_if:0").UIID, "OI");
}

TEST(ContainerMetadataTest, ParallelBranchesAndCatch) {
  auto p = step(StepKind::Parallel, "P",
                {step(StepKind::Parallel, "B0"), step(StepKind::Parallel, ""), step(StepKind::Parallel, "B2")});
  auto t = step(StepKind::Try, "T", {step(StepKind::Action, "A"), step(StepKind::Catch, "C", {p}, "T")});
  auto synthetic = step(StepKind::Action, "S", {t});
  synthetic->IsSynthetic = true;
  std::map<std::string, schema::ContainerMeta> got;
  convert::detail::collectContainerMetadata({synthetic}, got);
  // Branches are numbered by position, unlike Else Ifs. The middle branch has no UIID and is left
  // out, yet it keeps its number, so B2 is 2 and not 1. Reaching P also takes a walk through the
  // synthetic step and the Catch.
  EXPECT_EQ(keys(got), (std::vector<std::string>{"P:branch:0", "P:branch:2", "T:catch"}));
  EXPECT_EQ(got.at("P:branch:2").ParentUIID, "P");
  EXPECT_EQ(got.at("P:branch:2").ConnectedTo, "");
  EXPECT_EQ(got.at("T:catch").Kind, "catch");
  EXPECT_EQ(got.at("T:catch").ConnectedTo, "T");

  // A parent without a UI id still makes the keys.
  std::map<std::string, schema::ContainerMeta> blank;
  convert::detail::collectContainerMetadata({step(StepKind::Try, "", {step(StepKind::Catch, "C")})}, blank);
  EXPECT_EQ(keys(blank), (std::vector<std::string>{":catch"}));
}

// Five entries remain. The step without a UIID and the one without a sys_id are left out, as is
// the synthetic container, though its child SF is recorded. The Catch inside the If has an entry
// of its own.
TEST(StepMetadataTest, TypesAndSkippedSteps) {
  auto synthetic = step(StepKind::Parallel, "S", {step(StepKind::Subflow, "SF")});
  synthetic->IsSynthetic = true;
  auto noSys = step(StepKind::Action, "NS");
  noSys->SysID.clear();
  std::map<std::string, schema::StepMeta> got;
  convert::detail::collectStepMetadata(
      {step(StepKind::Action, "A"), step(StepKind::If, "I", {step(StepKind::Catch, "C")}),
       step(static_cast<StepKind>(20), "W"), step(StepKind::Action, ""), synthetic, noSys},
      got);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got.at("A").Type, "action");
  EXPECT_EQ(got.at("I").Type, "flowLogic");
  EXPECT_EQ(got.at("C").Type, "flowLogic");
  // A kind with no case of its own, here 20, is recorded as an action.
  EXPECT_EQ(got.at("W").Type, "action");
  EXPECT_EQ(got.at("SF").Type, "subflow");
  EXPECT_EQ(got.at("SF").SysID, "sys-SF");
}

TEST(FlowMetadataTest, EmptyPartsStayEmpty) {
  model::Flow f;
  // Building from an empty flow must work with no trigger set, so the optional trigger has to be
  // tested before its sys_id is read.
  auto meta = convert::buildFlowMetadata(f);
  EXPECT_EQ(meta.TriggerSysID, "");
  EXPECT_TRUE(meta.Steps.empty());
  f.Trigger = model::Trigger{};
  f.Trigger->SysID = "trig";
  f.TopLevelTryUIID = "top";
  model::Variable v;
  v.Name = "n";
  f.Outputs = {v};  // no sys_id: left out
  meta = convert::buildFlowMetadata(f);
  EXPECT_EQ(meta.TriggerSysID, "trig");
  EXPECT_EQ(meta.TopLevelTryUIID, "top");
  EXPECT_TRUE(meta.Outputs.empty());
}

}  // namespace
