/*
 * Turns the flat action, subflow and logic records of a flow into a tree of steps, siblings sorted
 * by order. The records first become loose steps, with each parent ui id kept aside by sys_id.
 * Synthetic containers then stand in for parents that no step has, outputs taken from the data
 * pills are attached, and the steps are linked. These passes share one LooseSteps and depend on
 * that order: linking needs the containers, and cycles can be cut only once children are set. A
 * logic step's kind follows from its definition name.
 */
#include "model/step_tree.h"

#include <algorithm>
#include <unordered_map>

#include "model/action_meta.h"
#include "model/pills.h"
#include "model/step_tree_detail.h"
#include "model/order_text.h"
#include "model/values.h"
#include "util/text.h"

namespace model {

using detail::resolveLogicDefName;
using detail::classifyLogicDefinition;
using detail::inferContainerOrder;

namespace {

// ServiceNow's own flow-logic definition records.
const std::unordered_map<std::string, std::string>& knownLogicDefinitions() {
  // The last resort of resolveLogicDefName, for records that carry no name and whose definition
  // was not loaded. The texts must keep the exact spelling that classifyLogicDefinition and the
  // hidden-block test in convertRecords compare against; those matching no rule there, such as
  // "Placeholder", become Action steps.
  static const std::unordered_map<std::string, std::string> table = {
      {"e9060aa2c3013010ace8b740ad40dd51", "Top Level Try"},
      {"07223332de022010ec58424b73829721", "Try"},
      {"35d60003e6022010a5e40cdd1254dd21", "Catch"},
      {"35d60003e6022010a5e40cdd1254dd23", "Top Level Catch"},
      {"af4e1945c3e232002841b63b12d3ae3e", "If"},
      {"666e5545c3e232002841b63b12d3ae99", "Else If"},
      {"1f781bf3c32232002841b63b12d3aee6", "Else"},
      {"098e1dc5c3e232002841b63b12d3ae33", "For Each"},
      {"eaeb040687210300e6c2c88fc0e3ec89", "Do the following until"},
      {"5d31e5dedfe50300b61ecae83df26326", "Do the following in Parallel"},
      {"a1168de173311300b61e66476bf6a7d0", "Parallel Branch"},
      {"d176605ea76103004f27b0d2187901c7", "End"},
      {"4f787d1e0f9b0010ecf0cc52ff767ea0", "Set Flow Variables"},
      {"df4e1945c3e232002841b63b12d3ae3e", "Assign Subflow Outputs"},
      {"167796d8731f33008dcbedcc5ef6a7ce", "Get Flow Outputs"},
      {"5ede711653223300414eddeeff7b1256", "Dynamic Flow"},
      {"2f6feee173f03010e46b4a2214f6a776", "Update Flow Template"},
      {"fdb2541473031300b61e66476bf6a70e", "Wait for a duration of time"},
      {"e6edace2733203006715b45a4cf6a7b2", "Call a Workflow"},
      {"b1f542d673331300612c273ffff6a7c7", "Decision"},
      {"578e90270b2313009002cab937673a7d", "Make a decision"},
      {"4fa4aa3bfbb031100a4a3d6176af26d2", "Placeholder"},
  };
  return table;
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// Absent text and text that fails to decode both give an empty list, so callers need only one test
// before trying another source.
std::vector<StepValue> decodeOrEmpty(const std::string& stored) {
  if (stored.empty()) return {};
  auto values = DecodeCompressedValues(stored);
  return values ? std::move(*values) : std::vector<StepValue>{};
}

// The sort is stable, so steps with equal numbers keep their earlier order: actions, subflows,
// logic, then synthetic containers.
void sortByOrderNum(std::vector<StepPtr>& steps) {
  std::stable_sort(steps.begin(), steps.end(),
                   [](const StepPtr& a, const StepPtr& b) { return a->OrderNum < b->OrderNum; });
}

// Damaged records (a ui id used twice, one step the parent of its own parent)
// can make a step its own descendant. Such a back edge is dropped so that every
// walk over the tree ends.
void breakCycles(std::vector<StepPtr>& roots, std::vector<StepPtr>& all) {
  // A depth-first walk with its own stack, so deep nesting does not use up the call stack. In
  // onPath, a missing step was never reached, true means it is an ancestor on the current path,
  // and false means its subtree is finished.
  struct Frame {
    Step* step;
    size_t next;
  };
  std::unordered_map<const Step*, bool> onPath;
  for (auto& root : roots) {
    std::vector<Frame> stack{{root.get(), 0}};
    onPath[root.get()] = true;
    while (!stack.empty()) {
      Frame& f = stack.back();
      auto& kids = f.step->Children;
      if (f.next >= kids.size()) {
        onPath[f.step] = false;
        stack.pop_back();
        continue;
      }
      Step* child = kids[f.next].get();
      auto seen = onPath.find(child);
      if (seen != onPath.end() && seen->second) {
        // The index stays as it is, because the next child slides into the erased place: with
        // children [A, B] and A on the path, B is now at index 0.
        kids.erase(kids.begin() + static_cast<std::ptrdiff_t>(f.next));
        continue;
      }
      ++f.next;
      // Its subtree has already been walked and cut, so the link stays and only the second descent
      // is skipped.
      if (seen != onPath.end()) continue;  // reached before by another parent
      onPath[child] = true;
      // Pushing may move the stack's storage, so f must not be used after this line.
      stack.push_back({child, 0});
    }
  }
  // Steps that no root reaches may still hold each other; release them.
  for (auto& s : all) {
    if (onPath.count(s.get()) == 0) s->Children.clear();
  }
}

// The steps of a flow before they are linked into a tree.
struct LooseSteps {
  std::vector<StepPtr> steps;
  // Parent ui id per step sys_id. A sys_id that several rows share keeps the
  // parent of the last of them, for each of those steps.
  std::unordered_map<std::string, std::string> parentOf;
  // The hidden top-level blocks (Top Level Try, Top Level Catch): ui id -> its parent ui id.
  std::unordered_map<std::string, std::string> hiddenBlocks;
  // Empty when the flow has no such block; with several, the last one read wins.
  std::string topLevelTryUIID;
};

StepPtr actionStep(const sn::SNActionInstance& a, const ActionTypeDefs& actionTypes) {
  auto s = std::make_shared<Step>();
  const std::string& typeID = a.ActionType.Value;
  const sn::SNActionTypeDefinition* def = nullptr;
  // A null definition in the map is treated the same as a missing one.
  if (auto it = actionTypes.find(typeID); it != actionTypes.end()) def = it->second.get();
  s->Name = a.ActionType.DisplayValue;
  if (s->Name.empty() && def != nullptr) s->Name = def->Name.Value;
  // Shows the first eight characters of the type id: "0123456789abcdef" gives "Unknown Action
  // (01234567...)". With no type id either, the name stays empty.
  if (s->Name.empty() && !typeID.empty()) s->Name = "Unknown Action (" + typeID.substr(0, 8) + "...)";
  s->SysID = a.SysID.Value;
  s->Order = a.Order.Value;
  s->OrderNum = parseOrder(s->Order);
  s->UIID = a.UIID.Value;
  s->ActionTypeSID = typeID;
  s->ActionTypeParent = a.ActionTypeParent.DisplayValue;
  s->Comment = a.Comment.Value;
  s->Kind = StepKind::Action;
  s->UpdatedOn = a.SysUpdatedOn.Value;
  s->ModCount = a.SysModCount.Value;
  s->CompiledSnapshot = a.CompiledSnapshot.Value;
  s->Scope = a.SysScope.DisplayValue;
  if (def != nullptr) s->ActionMeta = buildActionMeta(*def);
  s->Values = decodeOrEmpty(a.Values.Value);
  // The second field is read when the first is empty, cannot be decoded or decodes to no values.
  if (s->Values.empty() && !a.ActionInputs.Value.empty()) s->Values = decodeOrEmpty(a.ActionInputs.Value);
  return s;
}

StepPtr subflowStep(const sn::SNSubFlowInstance& sf) {
  auto s = std::make_shared<Step>();
  s->SysID = sf.SysID.Value;
  s->Order = sf.Order.Value;
  s->OrderNum = parseOrder(s->Order);
  s->UIID = sf.UIID.Value;
  s->Name = sf.Subflow.DisplayValue;
  s->SubflowName = sf.Subflow.DisplayValue;
  s->SubflowSysID = sf.Subflow.Value;
  s->Kind = StepKind::Subflow;
  s->Comment = sf.Comment.Value;
  s->Scope = sf.SysScope.DisplayValue;
  s->UpdatedOn = sf.SysUpdatedOn.Value;
  s->ModCount = sf.SysModCount.Value;
  s->Values = decodeOrEmpty(sf.SubflowInputs.Value);
  return s;
}

// `definition` is the logic record's resolved definition name.
StepPtr logicStep(const sn::SNFlowLogic& l, const std::string& definition) {
  auto s = std::make_shared<Step>();
  // The kind comes from the definition name alone; a name taken from the fallbacks below does not
  // change it.
  s->Kind = classifyLogicDefinition(definition);
  s->Name = definition;
  for (const std::string* alt : {&l.Name.Value, &l.InternalName.Value, &l.SysClassName.Value}) {
    if (s->Name.empty()) s->Name = *alt;
  }
  s->Comment = l.Comment.Value;
  if (s->Comment.empty()) s->Comment = l.ConditionLabel.Value;
  // A label equal to the step's name is left out, as it would only say the name twice.
  if (s->Comment.empty() && !l.Label.Value.empty() && l.Label.Value != s->Name) s->Comment = l.Label.Value;
  s->SysID = l.SysID.Value;
  s->Order = l.Order.Value;
  s->OrderNum = parseOrder(s->Order);
  s->UIID = l.UIID.Value;
  s->Scope = l.SysScope.DisplayValue;
  s->ConnectedTo = l.ConnectedTo.Value;
  s->Values = decodeOrEmpty(l.Values.Value);
  s->UpdatedOn = l.SysUpdatedOn.Value;
  s->ModCount = l.SysModCount.Value;
  return s;
}

// The conversion: one step per record, actions first, then subflows, then
// logic; the hidden top-level blocks become no step.
LooseSteps convertRecords(const std::vector<sn::SNActionInstance>& actions,
                          const std::vector<sn::SNSubFlowInstance>& subflows, const std::vector<sn::SNFlowLogic>& logic,
                          const ActionTypeDefs& actionTypes, const LogicDefs& logicDefs) {
  LooseSteps loose;
  auto add = [&loose](StepPtr s, const sn::DisplayValue& parentUIID) {
    // The parent must be stored before the move below, which leaves s null.
    loose.parentOf[s->SysID] = parentUIID.Value;
    loose.steps.push_back(std::move(s));
  };
  for (const auto& a : actions) add(actionStep(a, actionTypes), a.ParentUIID);
  for (const auto& sf : subflows) add(subflowStep(sf), sf.ParentUIID);
  for (const auto& l : logic) {
    const std::string d = resolveLogicDefName(l, logicDefs);
    if (d == "Top Level Try" || d == "Top Level Catch") {
      loose.hiddenBlocks[l.UIID.Value] = l.ParentUIID.Value;
      if (d == "Top Level Try") loose.topLevelTryUIID = l.UIID.Value;
      continue;
    }
    add(logicStep(l, d), l.ParentUIID);
  }
  // Steps inside a hidden top-level block move up to that block's parent.
  for (auto& [sysID, parent] : loose.parentOf) {
    // This has to happen before containers are made, or each hidden block would come back as a
    // synthetic one. For a block with ui id T and an empty parent, a step under T ends with an
    // empty parent and so becomes a root.
    if (auto it = loose.hiddenBlocks.find(parent); it != loose.hiddenBlocks.end()) parent = it->second;
  }
  return loose;
}

// The containers: a step whose parent ui id no step has gets a synthetic
// parent, a parallel branch when the step's order says it is in one.
void addMissingContainers(LooseSteps& loose) {
  std::unordered_map<std::string, StepPtr> byUIID;
  for (const auto& s : loose.steps) {
    if (!s->UIID.empty()) byUIID[s->UIID] = s;
  }
  // The count is fixed up front because the loop appends to the same vector. Indexing survives the
  // reallocation, and the step reference stays valid since the vector holds only pointers to the
  // steps.
  const size_t made = loose.steps.size();
  for (size_t i = 0; i < made; ++i) {
    const Step& step = *loose.steps[i];
    const std::string parent = loose.parentOf[step.SysID];
    // An empty parent marks a root. The map also holds containers made in earlier rounds, so
    // siblings with the same missing parent share one, whose order and kind come from the first of
    // them.
    if (parent.empty() || byUIID.count(parent) > 0) continue;
    auto c = std::make_shared<Step>();
    c->SysID = "synthetic-" + parent;
    c->UIID = parent;
    c->IsSynthetic = true;
    // The container takes its place among the roots from the leading part of the child's order:
    // "3", the separator, then "1" gives "3".
    c->Order = inferContainerOrder(step.Order);
    c->OrderNum = parseOrder(c->Order);
    if (contains(step.Order, kOrderSeparator)) {
      c->Name = "Parallel Branch";
      c->Kind = StepKind::Parallel;
    } else {
      c->Name = "Container";
      c->Kind = StepKind::Action;
    }
    // The empty parent makes the container a root when linkSteps looks it up by sys_id.
    loose.parentOf[c->SysID] = "";
    byUIID[parent] = c;
    loose.steps.push_back(c);
  }
}

// Each step takes the lists grouped under its ui id; a ui id that several
// steps share gives each of them a copy.
void attachOutputs(std::vector<StepPtr>& steps, StepOutputGroups& groups) {
  std::unordered_map<std::string_view, int> uiidUses;
  // The keys are views of the steps' own UIID strings, so no UIID may change while this map is in
  // use.
  for (const auto& s : steps) ++uiidUses[s->UIID];
  for (auto& s : steps) {
    const std::string_view uiid = s->UIID;
    const bool shared = uiidUses[uiid] > 1;
    if (auto it = groups.Outputs.find(uiid); it != groups.Outputs.end()) {
      // Moving avoids a copy but empties the group's list, which is only acceptable when no other
      // step will ask for it.
      s->Outputs = shared ? it->second : std::move(it->second);
    }
    if (auto it = groups.DotWalks.find(uiid); it != groups.DotWalks.end()) {
      s->RecordDotWalks = shared ? it->second : std::move(it->second);
    }
    s->HasErrorHandler = groups.ErrorHandlers.count(uiid) > 0;
  }
}

// The linking: every step goes under its parent (or among the roots), each
// list in order, and back edges of damaged records are dropped.
void linkSteps(LooseSteps& loose, StepTree& tree) {
  std::unordered_map<std::string, std::vector<StepPtr>> children;
  for (const auto& s : loose.steps) {
    const std::string& parent = loose.parentOf[s->SysID];
    if (parent.empty()) {
      tree.Roots.push_back(s);
    } else {
      children[parent].push_back(s);
    }
  }
  sortByOrderNum(tree.Roots);
  // Sorting comes before the lists are handed out, so each step that receives one gets it in
  // order.
  for (auto& [uiid, list] : children) sortByOrderNum(list);
  for (auto& s : loose.steps) {
    // The list is copied because several steps may share a ui id; they then hold the same child
    // objects, not clones. A step without a ui id gets no children, as an empty parent is never a
    // key here.
    if (auto it = children.find(s->UIID); it != children.end()) s->Children = it->second;
  }
  breakCycles(tree.Roots, loose.steps);
}

}  // namespace

// Display names on the record win, then the loaded definitions, then the record's type and system
// names, then the built-in table. The result is empty when none of them gives a name.
std::string detail::resolveLogicDefName(const sn::SNFlowLogic& rec, const LogicDefs& logicDefs) {
  if (!rec.LogicDefinition.DisplayValue.empty()) return rec.LogicDefinition.DisplayValue;
  if (!rec.Definition.DisplayValue.empty()) return rec.Definition.DisplayValue;
  const std::string* ids[] = {&rec.LogicDefinition.Value, &rec.Definition.Value, &rec.Block.Value};
  if (!logicDefs.empty()) {
    for (const std::string* id : ids) {
      if (id->empty()) continue;
      auto it = logicDefs.find(*id);
      // The first id with a loaded definition ends the search, even if that definition's name is
      // empty.
      if (it != logicDefs.end() && it->second) return it->second->Name.Value;
    }
  }
  for (const std::string* s : {&rec.Type.DisplayValue, &rec.ActionType.DisplayValue, &rec.SysName.Value}) {
    if (!s->empty()) return *s;
  }
  for (const std::string* id : ids) {
    auto it = knownLogicDefinitions().find(*id);
    if (it != knownLogicDefinitions().end()) return it->second;
  }
  return "";
}

StepKind detail::classifyLogicDefinition(const std::string& name) {
  static const std::pair<const char*, StepKind> kExact[] = {
      {"If", StepKind::If},
      {"End", StepKind::End},
      {"Try", StepKind::Try},
      {"Else", StepKind::Else},
      {"Catch", StepKind::Catch},
      {"Else If", StepKind::ElseIf},
      {"Decision", StepKind::Decision},
      {"For Each", StepKind::ForEach},
      {"Make a decision", StepKind::Decision},
      {"Parallel Branch", StepKind::Parallel},
      {"Set Flow Variables", StepKind::SetFlowVariables},
      {"Assign Output Values", StepKind::AssignOutputs},
      {"Assign Subflow Outputs", StepKind::AssignOutputs},
      {"Do the following until", StepKind::DoUntil},
      {"Wait for a duration of time", StepKind::Wait},
      {"Do the following in Parallel", StepKind::Parallel},
  };
  // Exact, case-sensitive names are settled first; the looser rules below work on lower-case text,
  // and their order decides between overlapping matches.
  for (const auto& [n, kind] : kExact) {
    if (name == n) return kind;
  }
  const std::string l = util::ToLower(name);
  auto startsWith = [&](std::string_view p) { return util::StartsWith(l, p); };
  // This must come before the "else" rule, whose "else " prefix would also accept "else if".
  if (contains(l, "else if")) return StepKind::ElseIf;
  if (l == "else" || startsWith("else ")) return StepKind::Else;
  // "if" has to be a separate word at the start or end: "Notify" contains the letters but matches
  // neither, and ends as Action.
  if (contains(l, "if") && !contains(l, "else") && (l == "if" || startsWith("if ") || util::EndsWith(l, " if"))) {
    return StepKind::If;
  }
  if (contains(l, "for each") || contains(l, "foreach")) return StepKind::ForEach;
  // Tested before "wait", so "Wait until done" becomes DoUntil.
  if (contains(l, "until")) return StepKind::DoUntil;
  if (contains(l, "parallel")) return StepKind::Parallel;
  if (contains(l, "wait")) return StepKind::Wait;
  // Short words must stand alone or lead the name, so "Retry" is no Try and "Send Email" no End.
  if (l == "try" || startsWith("try ")) return StepKind::Try;
  if (l == "catch" || startsWith("catch ")) return StepKind::Catch;
  if (l == "end" || startsWith("end ")) return StepKind::End;
  if (contains(l, "decision")) return StepKind::Decision;
  if (contains(l, "set flow variable")) return StepKind::SetFlowVariables;
  if (contains(l, "assign") && contains(l, "output")) return StepKind::AssignOutputs;
  return StepKind::Action;
}

std::string detail::inferContainerOrder(const std::string& order) {
  const auto pieces = util::Split(order, kOrderSeparator);
  // An order without the separator comes back unchanged.
  if (pieces.size() < 2) return order;
  return std::string(pieces[0]);
}

StepTree buildStepTree(const std::vector<sn::SNActionInstance>& actions,
                       const std::vector<sn::SNSubFlowInstance>& subflows, const std::vector<sn::SNFlowLogic>& logic,
                       const ActionTypeDefs& actionTypes, const LogicDefs& logicDefs,
                       const std::vector<DataPill>& pills) {
  StepOutputGroups groups = GroupStepOutputs(pills);
  LooseSteps loose = convertRecords(actions, subflows, logic, actionTypes, logicDefs);
  addMissingContainers(loose);
  // This moves lists out of the groups, so they must not be read afterwards. Running after the
  // containers are made lets a container receive the outputs filed under its ui id.
  attachOutputs(loose.steps, groups);
  StepTree tree;
  tree.TopLevelTryUIID = loose.topLevelTryUIID;
  linkSteps(loose, tree);
  return tree;
}

}  // namespace model
