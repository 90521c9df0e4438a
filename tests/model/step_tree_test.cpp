/*
 * Flat lists of actions, subflow calls and flow logic become a tree of steps, linked by ui id and
 * parent ui id and sorted by order. The helpers make minimal records, and shape turns a finished
 * tree into one line of text, so a single comparison covers names, order and nesting. Further
 * tests settle how a logic record gets its name and how that name gives the step's kind, since
 * both decide what a node in the tree looks like.
 */
#include "model/step_tree.h"

#include <gtest/gtest.h>

#include "model/step_tree_detail.h"
#include "support/records.h"

namespace {

using testsupport::V;
using testsupport::VD;
// The arrow splits a nested order: "7➛1" lies inside the container at 7.
const std::string kArrow = "\xe2\x9e\x9b";

// The type's display value becomes the step's name, so the default makes steps called "Log".
sn::SNActionInstance action(const std::string& sys, const std::string& ui, const std::string& order,
                            const std::string& parent = "", const std::string& typeName = "Log") {
  sn::SNActionInstance a;
  a.SysID = V(sys);
  a.UIID = V(ui);
  a.Order = V(order);
  a.ParentUIID = V(parent);
  a.ActionType = VD("t-" + sys, typeName);
  return a;
}

sn::SNFlowLogic logic(const std::string& sys, const std::string& ui, const std::string& order, const std::string& def,
                      const std::string& parent = "") {
  sn::SNFlowLogic l;
  l.SysID = V(sys);
  l.UIID = V(ui);
  l.Order = V(order);
  l.ParentUIID = V(parent);
  // The raw value stays empty, so the name can come only from the display value.
  l.LogicDefinition = VD("", def);
  return l;
}

// Writes each step as name(order), then its children in square brackets and a space. The space
// also follows the last step, so expected texts end with one.
std::string shape(const std::vector<model::StepPtr>& steps) {
  std::string s;
  for (const auto& st : steps) {
    s += st->Name + "(" + st->Order + ")";
    if (!st->Children.empty()) s += "[" + shape(st->Children) + "]";
    s += " ";
  }
  return s;
}

TEST(ClassifyTest, ExactNamesThenRules) {
  using K = model::StepKind;
  // Exact names are tried before looser rules, and the order of those rules shows: "else if x" is
  // ElseIf and not Else. Most keywords must be words of their own, so "Notify" and "Endless" stay
  // Action, yet "Await" counts as Wait. "Assign" is needed as well as "outputs", so "Get Flow
  // Outputs" is an Action.
  struct Case {
    const char* name;
    K kind;
  } cases[] = {
      {"If", K::If},
      {"Make a decision", K::Decision},
      {"Parallel Branch", K::Parallel},
      {"Assign Output Values", K::AssignOutputs},
      {"else if x", K::ElseIf},
      {"Else later", K::Else},
      {"Check if", K::If},
      {"if then", K::If},
      {"Notify", K::Action},
      {"Verify", K::Action},
      {"If else", K::Action},
      {"foreach row", K::ForEach},
      {"Loop until done", K::DoUntil},
      {"Run in PARALLEL", K::Parallel},
      {"Please wait", K::Wait},
      {"Await", K::Wait},
      {"try again", K::Try},
      {"catch all", K::Catch},
      {"end flow", K::End},
      {"Endless", K::Action},
      {"decision table", K::Decision},
      {"Set Flow Variable", K::SetFlowVariables},
      {"assign the outputs", K::AssignOutputs},
      {"Get Flow Outputs", K::Action},
      {"Dynamic Flow", K::Action},
      {"", K::Action},
  };
  for (const auto& c : cases) EXPECT_EQ(model::detail::classifyLogicDefinition(c.name), c.kind) << c.name;
}

TEST(ResolveLogicDefNameTest, SourcesInOrder) {
  // The record gains one source after another, from the weakest to the strongest: the built-in
  // table of ids, the type's display value, the definition fetched for the block, and the display
  // value of the definition field.
  model::LogicDefs defs;
  auto d = std::make_shared<sn::SNFlowLogicDefinition>();
  // The fetched definition has an empty name on purpose; it must win with that and not let the
  // search fall back to "Custom Type".
  d->Name = V("");
  defs["fetched"] = d;
  sn::SNFlowLogic l;
  l.LogicDefinition = V("af4e1945c3e232002841b63b12d3ae3e");
  EXPECT_EQ(model::detail::resolveLogicDefName(l, {}), "If");  // the known table
  l.Type = VD("", "Custom Type");
  EXPECT_EQ(model::detail::resolveLogicDefName(l, {}), "Custom Type");
  l.Block = V("fetched");
  EXPECT_EQ(model::detail::resolveLogicDefName(l, defs), "");  // a fetched definition ends the search
  l.Definition = VD("x", "Shown");
  EXPECT_EQ(model::detail::resolveLogicDefName(l, defs), "Shown");
}

TEST(StepTreeTest, NestsOrdersAndNames) {
  // The first action has the highest order and hangs under the logic step, so both the sorting and
  // the nesting have work to do.
  std::vector<sn::SNActionInstance> actions{action("a2", "u-a2", "3", "u-if"), action("a1", "u-a1", "1"),
                                            action("a3", "u-a3", "2")};
  // Without a display value or a definition the name is built from the first eight characters of
  // the type id.
  actions[2].ActionType = V("0123456789abcdef");  // no display, no definition
  std::vector<sn::SNSubFlowInstance> subflows(1);
  subflows[0].SysID = V("s1");
  subflows[0].UIID = V("u-s1");
  subflows[0].Order = V("2");
  subflows[0].Subflow = VD("sf", "My Subflow");
  std::vector<sn::SNFlowLogic> logics{logic("l1", "u-if", "2", "If")};
  logics[0].Label = V("If");
  // With a label present, this name shows up neither as the step's name nor as its comment.
  logics[0].Name = V("ignored");
  auto tree = model::buildStepTree(actions, subflows, logics, {}, {}, {});
  // Equal order numbers keep action, subflow, logic order.
  EXPECT_EQ(shape(tree.Roots), "Log(1) Unknown Action (01234567...)(2) My Subflow(2) If(2)[Log(3) ] ");
  EXPECT_EQ(tree.Roots[3]->Comment, "");  // a label equal to the name is no comment
  EXPECT_EQ(tree.Roots[2]->Kind, model::StepKind::Subflow);
}

TEST(StepTreeTest, PlaceholdersForMissingParents) {
  // No record has the ui id "gone" or "gone2". Each missing parent gets one placeholder, shared by
  // the steps that name it, so no step is lost.
  std::vector<sn::SNActionInstance> actions{action("a1", "u1", "5", "gone"), action("a2", "u2", "4", "gone"),
                                            action("a3", "u3", "7" + kArrow + "1", "gone2")};
  auto tree = model::buildStepTree(actions, {}, {}, {}, {}, {});
  ASSERT_EQ(tree.Roots.size(), 2u);
  EXPECT_EQ(tree.Roots[0]->SysID, "synthetic-gone");
  EXPECT_EQ(tree.Roots[0]->Name, "Container");
  EXPECT_EQ(tree.Roots[0]->Kind, model::StepKind::Action);
  EXPECT_TRUE(tree.Roots[0]->IsSynthetic);
  EXPECT_EQ(shape(tree.Roots[0]->Children), "Log(4) Log(5) ");
  // The child's order "7➛1" marks the missing parent as a parallel branch and gives it order 7.
  // The children of "gone" have plain orders, so their parent is an ordinary container.
  EXPECT_EQ(tree.Roots[1]->Name, "Parallel Branch");
  EXPECT_EQ(tree.Roots[1]->Kind, model::StepKind::Parallel);
  EXPECT_EQ(tree.Roots[1]->Order, "7");
  EXPECT_EQ(tree.Roots[1]->OrderNum, 7);
}

TEST(StepTreeTest, TopLevelTryIsHidden) {
  // The outermost try and catch leave no step of their own; their children move up to the root and
  // keep their own orders. The "If" keeps its child, so only the outer level is removed.
  std::vector<sn::SNFlowLogic> logics{logic("t", "u-top", "1", "Top Level Try"),
                                      logic("c", "u-topc", "9", "Top Level Catch"),
                                      logic("i", "u-if", "2", "If", "u-top")};
  std::vector<sn::SNActionInstance> actions{action("a", "u-a", "3", "u-if"), action("b", "u-b", "10", "u-topc")};
  auto tree = model::buildStepTree(actions, {}, logics, {}, {}, {});
  // The ui id of the removed try step is still handed back with the tree.
  EXPECT_EQ(tree.TopLevelTryUIID, "u-top");
  EXPECT_EQ(shape(tree.Roots), "If(2)[Log(3) ] Log(10) ");
}

TEST(StepTreeTest, OutputsDotWalksAndErrorHandlers) {
  const std::string id = "4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13";
  // The part after the step id decides: one name is an output, a longer path is a field reached
  // through that output, and the status name only sets the error handler flag.
  std::vector<model::DataPill> pills(4);
  pills[0].Name = id + ".Record";
  pills[1].Name = id + ".Record.manager";
  pills[2].Name = id + ".__action_status__";
  pills[3].Name = id;  // no "." after the id: ignored
  auto tree = model::buildStepTree({action("a", id, "1")}, {}, {}, {}, {}, pills);
  const auto& s = *tree.Roots[0];
  ASSERT_EQ(s.Outputs.size(), 1u);
  EXPECT_EQ(s.Outputs[0].Name, "Record");
  ASSERT_EQ(s.RecordDotWalks.size(), 1u);
  EXPECT_EQ(s.RecordDotWalks[0].OutputName, "Record");
  EXPECT_EQ(s.RecordDotWalks[0].FieldName, "manager");
  EXPECT_TRUE(s.HasErrorHandler);
}

TEST(StepTreeTest, DamagedParentLinksDoNotLoop) {
  // Two steps share a ui id and one names the other as its parent.
  std::vector<sn::SNActionInstance> actions{action("a", "u", "1"), action("b", "u", "2", "u"),
                                            action("c", "v", "3", "w"), action("d", "w", "4", "v")};
  // The second step names the ui id that it shares with the first, and it ends up as the first
  // one's child and not its own. The other two name each other, so neither hangs from a root and
  // both are absent from the result.
  auto tree = model::buildStepTree(actions, {}, {}, {}, {}, {});
  EXPECT_EQ(shape(tree.Roots), "Log(1)[Log(2) ] ");
}

TEST(InferContainerOrderTest, FirstLevel) {
  EXPECT_EQ(model::detail::inferContainerOrder("4"), "4");
  // Only the outermost number is kept, however deep the order goes.
  EXPECT_EQ(model::detail::inferContainerOrder("4" + kArrow + "2" + kArrow + "1"), "4");
}

}  // namespace
