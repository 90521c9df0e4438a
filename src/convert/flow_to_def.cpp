/*
 * Builds a flow definition document from a fetched flow: it copies the header, settles the
 * trigger, converts the variables and then walks the step tree. convertSteps and convertStep call
 * each other, the first preparing a list and the second writing one step and sending its nested
 * lists back; convertElseIfs and convertParallelBranches do the same for blocks that are not steps
 * in the document. One Conversion travels through the whole walk with the form, the id namer and
 * the place for notes. Stages are handled after the steps because they refer to ids the walk gives
 * out, and the UTF-8 repair runs last so that it covers the finished document.
 */
#include "convert/flow_to_def.h"

#include "convert/block_partition.h"
#include "convert/flow_to_def_detail.h"
#include "convert/metadata.h"
#include "convert/order_map.h"
#include "convert/step_values.h"
#include "convert/trigger.h"
#include "convert/utf8_repair.h"
#include "schema/step_type.h"
#include "schema/vocabulary.h"
#include "util/text.h"

#include <set>

namespace convert {

namespace detail {

namespace {

using model::Step;
using model::StepKind;
using model::StepPtr;

// Without a notes list the message is dropped, so callers need no check of their own. An unnamed
// step is reported under its name seed, the same text its id would be made from.
void note(Conversion& c, const Step& s, std::string input, std::string what) {
  if (c.notes) c.notes->push_back({s.Name.empty() ? stepNameSeed(s) : s.Name, std::move(input), std::move(what)});
}

// Steps nested under a step whose kind keeps no nested lists in the document.
void noteUnexportedChildren(Conversion& c, const Step& s) {
  if (s.Children.empty()) return;
  note(c, s, "",
       std::to_string(s.Children.size()) +
           " nested step(s) are not exported: a step of this kind holds no steps in the document");
}

// Only a replaced block that held steps is worth a note; an empty one disappears without a
// message.
void noteReplacedBlocks(Conversion& c, const std::vector<StepPtr>& replaced, const char* what) {
  for (const auto& b : replaced) {
    if (!b->Children.empty()) {
      note(c, *b, "",
           std::string("a later ") + what + " of the same block replaces this one; its " +
               std::to_string(b->Children.size()) + " nested step(s) are not exported");
    }
  }
}

// An Else If, Else or Catch taken up by its block keeps only its condition,
// inputs (Else If) and steps in the document; its own comment has no place.
void noteBlockComment(Conversion& c, const Step& block) {
  if (!block.Comment.empty()) note(c, block, "comment", "the comment of this block has no place in the document");
  // Else If is exempt because convertElseIfs writes its values as condition and inputs; an Else or
  // Catch has nowhere to put them.
  if (block.Kind != StepKind::ElseIf && !block.Values.empty()) {
    note(c, block, "", "the values of this block have no place in the document");
  }
}

// The document type a step kind is written as: the one titled with the
// kind's name. Null for the blocks of an If or a Try.
const schema::StepTypeInfo* documentType(StepKind kind) { return schema::FindStepTypeTitled(model::String(kind)); }

// Synthetic containers dissolve into the list they stand in.
void flattenSynthetic(const std::vector<StepPtr>& steps, std::vector<StepPtr>& out) {
  // Containers can be nested, hence the recursion. The children take the container's position, so
  // the order of the steps is unchanged.
  for (const auto& s : steps) {
    if (s->IsSynthetic) flattenSynthetic(s->Children, out);
    else out.push_back(s);
  }
}

}  // namespace

schema::VariableDef convertVariable(const model::Variable& v) {
  schema::VariableDef d;
  // Element wins over Name here, and variableIDs in metadata.cpp picks its keys by the same rule.
  // The two must stay alike, or the metadata keys no longer match the variable names in the
  // document.
  d.Name = v.Element.empty() ? v.Name : v.Element;
  d.Label = v.Label;
  d.Type = v.Type;
  d.Mandatory = v.Mandatory;
  d.Default = v.DefaultValue;
  d.Reference = v.Reference;
  d.MaxLength = v.MaxLength;
  d.Array = v.IsArray;
  d.Help = v.Help;
  d.Hint = v.Hint;
  return d;
}

// The table is searched with the lower-cased name, so letter case does not matter, but a name
// without an alias comes back exactly as it was given.
std::string reverseActionName(const std::string& name) {
  const auto& byName = schema::Vocab().actionAliasByName;
  const auto it = byName.find(util::ToLower(name));
  return it == byName.end() ? name : it->second;
}

std::vector<schema::StepDef> convertSteps(const std::vector<StepPtr>& steps, Conversion& c) {
  std::vector<StepPtr> flat;
  // Flattening comes first so that attachContinuationBlocks sees the content of synthetic
  // containers and the steps around them as one list.
  flattenSynthetic(steps, flat);
  std::vector<schema::StepDef> out;
  for (const auto& s : attachContinuationBlocks(flat)) out.push_back(convertStep(*s, c));
  return out;
}

// Fills the fields shared by all kinds first, then lets the kind decide the type, its text and
// which nested lists are written. Kinds that cannot hold steps report their children through
// noteUnexportedChildren instead of dropping them silently.
schema::StepDef convertStep(const Step& s, Conversion& c) {
  schema::StepDef d;
  if (auto inputs = convertStepValues(s.Values, s.Name, c.notes, s.Name.empty() ? stepNameSeed(s) : s.Name)) {
    d.Inputs = std::move(*inputs);
  }
  d.Name = s.Name;
  d.Comment = s.Comment;
  // The id is taken before any nested list is converted, so a parent gets the plain id and a
  // nested step with the same name gets "_2". In the clean form, or for a step without a UI id,
  // the id stays empty.
  if (c.form == ExportForm::WithIdentities && !s.UIID.empty()) {
    d.UUID = s.UIID;
    d.ID = c.namer.take(stepNameSeed(s));
  }
  using schema::StepType;
  switch (s.Kind) {
    case StepKind::Action:
      d.SetType(StepType::Action, reverseActionName(s.Name));
      noteUnexportedChildren(c, s);
      break;
    case StepKind::Subflow:
      // The sys_id is preferred as the reference to the subflow; its name is used only when there
      // is no sys_id.
      d.SetType(StepType::Subflow, s.SubflowSysID.empty() ? s.SubflowName : s.SubflowSysID);
      noteUnexportedChildren(c, s);
      break;
    case StepKind::If: {
      d.SetType(StepType::If, conditionFromValues(s.Values));
      // The partition splits the children into then steps, Else Ifs and one Else. What cannot be
      // written is noted before the parts are converted, so these notes come ahead of those from
      // the nested steps.
      IfParts parts = partitionIfChildren(s.Children);
      noteReplacedBlocks(c, parts.replacedElses, "Else");
      for (const auto& b : parts.elseIfs) noteBlockComment(c, *b);
      if (parts.elseBlock) noteBlockComment(c, *parts.elseBlock);
      d.Then = convertSteps(parts.thenSteps, c);
      d.ElseIfs = convertElseIfs(parts.elseIfs, c);
      if (!parts.elseChildren.empty()) d.Else = convertSteps(parts.elseChildren, c);
      break;
    }
    // An Else If that gets here was not taken up by an If, since convertSteps attaches
    // continuation blocks first. It is written as an If of its own, which keeps its condition and
    // steps.
    case StepKind::ElseIf:
      d.SetType(StepType::If, conditionFromValues(s.Values));
      d.Then = convertSteps(s.Children, c);
      break;
    // An Else without an If has no form in the document, so an Action carrying a marker comment
    // stands in its place and its nested steps are noted as left out.
    case StepKind::Else:
      d.SetType(StepType::Action, s.Name);
      d.Comment = "orphan else block (no matching if)";
      noteUnexportedChildren(c, s);
      break;
    case StepKind::Try: {
      d.SetType(StepType::Try, s.Name);
      TryParts parts = partitionTryChildren(s.Children);
      noteReplacedBlocks(c, parts.replacedCatches, "Catch");
      if (parts.catchBlock) noteBlockComment(c, *parts.catchBlock);
      d.Do = convertSteps(parts.doSteps, c);
      d.Catch = convertSteps(parts.catchChildren, c);
      break;
    }
    case StepKind::Catch:
      d.SetType(StepType::Action, s.Name);
      d.Comment = "orphan catch block (no matching try)";
      noteUnexportedChildren(c, s);
      break;
    default: {
      // The other kinds are written as their document type with the step's
      // name as its text, and their children as the type's one list.
      const schema::StepTypeInfo* type = documentType(s.Kind);
      if (type) d.SetType(type->type, s.Name);
      // A kind without a document type is treated like a type without blocks: no type is set, and
      // any children end up in a note.
      switch (type ? type->blocks : schema::StepBlocks::None) {
        case schema::StepBlocks::Loop: d.Do = convertSteps(s.Children, c); break;
        case schema::StepBlocks::Branches: d.Branches = convertParallelBranches(s.Children, c); break;
        default: noteUnexportedChildren(c, s);
      }
    }
  }
  return d;
}

// Else Ifs become entries of their If rather than steps, so they get no id or UI id here. The
// condition is read from the same values that also become the inputs.
std::vector<schema::ElseIfDef> convertElseIfs(const std::vector<StepPtr>& blocks, Conversion& c) {
  std::vector<schema::ElseIfDef> out;
  for (const auto& b : blocks) {
    schema::ElseIfDef e;
    e.Condition = conditionFromValues(b->Values);
    // The empty action name turns off the alias lookup, so inputs keep their own names. The last
    // argument only labels notes.
    if (auto inputs = convertStepValues(b->Values, "", c.notes, b->Name.empty() ? stepNameSeed(*b) : b->Name)) {
      e.Inputs = std::move(*inputs);
    }
    e.Then = convertSteps(b->Children, c);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<std::vector<schema::StepDef>> convertParallelBranches(const std::vector<StepPtr>& children, Conversion& c) {
  std::vector<std::vector<schema::StepDef>> out;
  // Each child gives exactly one list, even an empty one, so the position of a branch here equals
  // the number in its "branch" key in the metadata.
  for (const auto& branch : children) {
    if (branch->Kind != StepKind::Parallel && !branch->IsSynthetic) {
      note(c, *branch, "", "stands directly in a Parallel instead of a branch; only its nested steps are exported");
    }
    out.push_back(convertSteps(branch->Children, c));
  }
  return out;
}

}  // namespace detail

schema::FlowDef FlowToDef(const model::Flow& flow, ExportForm form, ExportNotes* notes) {
  using namespace detail;
  schema::FlowDef d;
  d.Schema = "nebula";
  d.Name = flow.Name;
  d.Type = flow.Type;
  d.Status = flow.Status;
  d.Description = flow.Description;
  d.RunAs = flow.RunAs;
  d.Access = flow.Access;
  d.Priority = flow.Priority;
  const bool withIdentities = form == ExportForm::WithIdentities;
  if (withIdentities) d.SysID = flow.SysID;
  if (!flow.Active) d.Active = false;
  d.Scope = flow.ScopeSysID;
  if (flow.Trigger) {
    // A stored trigger always wins. Only the type "flow" has one guessed when it is missing, from
    // the data pills first and from the step values if the pills give none.
    d.Trigger = convertTrigger(*flow.Trigger);
  } else if (flow.Type == "flow") {
    d.Trigger = inferTriggerFromPills(flow.DataPills);
    if (!d.Trigger) d.Trigger = inferTriggerFromStepValues(flow.Steps);
  }
  for (const auto& v : flow.Inputs) d.Inputs.push_back(convertVariable(v));
  for (const auto& v : flow.Outputs) d.Outputs.push_back(convertVariable(v));
  for (const auto& v : flow.Variables) d.Variables.push_back(convertVariable(v));
  Conversion c;
  c.form = form;
  c.notes = notes;
  d.Steps = convertSteps(flow.Steps, c);
  if (!flow.Stages.empty()) {
    // The numbers are counted over the converted steps, not the fetched ones, because the ids
    // exist only there. In the clean form no step has an id, the map is empty and every stage
    // reference stays a number.
    const OrderToID ids = buildOrderToIDMap(d.Steps);
    // A stage may only name top-level steps by id; a nested step keeps its
    // order number, which stays a valid reference.
    std::set<std::string> topLevel;
    for (const auto& s : d.Steps) {
      if (!s.ID.empty()) topLevel.insert(s.ID);
    }
    for (const auto& st : flow.Stages) {
      schema::StageDef sd;
      sd.Label = st.Label;
      sd.Value = st.Value;
      for (const int64_t index : st.ComponentIndexes) {
        // Instances number steps from 1; a number below names no step, and
        // kept it would make the document one that does not validate.
        if (index < 1) {
          if (notes) {
            notes->push_back({"", "stages",
                              "stage " + util::Quote(st.Label.empty() ? st.Value : st.Label) + " refers to component " +
                                  std::to_string(index) +
                                  ", which is not an order number (they count from 1); the reference is left out"});
          }
          continue;
        }
        const auto it = ids.find(index);
        // Both tests are needed: the map also knows nested steps, and their ids must not be used
        // in a stage. If step 1 is an If and step 2 is nested in it, index 1 gets the id and index
        // 2 stays a bare number.
        const bool named = it != ids.end() && topLevel.count(it->second) != 0;
        sd.Steps.push_back(schema::StepRef{index, named ? it->second : "", {}});
      }
      if (st.AlwaysShow) sd.AlwaysShow = true;
      d.Stages.push_back(std::move(sd));
    }
  }
  // Must precede the repair below, which then covers the metadata as well.
  if (withIdentities) d.Metadata = buildFlowMetadata(flow);
  // The repair changes the document whether or not the caller wants notes, so its messages go to a
  // local list first and are appended only when there is somewhere to put them.
  ExportNotes repaired;
  repairInvalidUTF8(d, repaired);
  if (notes) notes->insert(notes->end(), repaired.begin(), repaired.end());
  return d;
}

}  // namespace convert
