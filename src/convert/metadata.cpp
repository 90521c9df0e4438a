/*
 * Gathers the sys_ids of a flow into maps that accompany the exported steps. The step tree is
 * walked twice: collectStepMetadata files steps under their own UI id, while
 * collectContainerMetadata files blocks under keys built from the UI id of the step that holds
 * them. The second walk is a mutual recursion in which the list function attaches continuation
 * blocks and collectContainers chooses by kind, then hands nested lists back. Results go into maps
 * passed by reference, so a later entry with the same key replaces an earlier one.
 */
#include "convert/metadata.h"

#include "convert/block_partition.h"
#include "convert/metadata_detail.h"

namespace convert {

using detail::collectStepMetadata;
using detail::collectContainerMetadata;

namespace {

using model::Step;
using model::StepKind;
using ContainerMap = std::map<std::string, schema::ContainerMeta>;

// The test is a range over the enum's numeric values, so it depends on the declaration order of
// StepKind: a kind placed between If and AssignOutputs counts as flow logic. Subflow is tested
// first and keeps its own type wherever it stands.
std::string recordType(StepKind kind) {
  const int n = static_cast<int>(kind);
  if (kind == StepKind::Subflow) return "subflow";
  if (n >= static_cast<int>(StepKind::If) && n <= static_cast<int>(StepKind::AssignOutputs)) {
    return "flowLogic";
  }
  return "action";
}

// For blocks that point to their partner through ConnectedTo. The last field, which parallel
// branches fill with their parent's UI id, stays empty.
schema::ContainerMeta linkedBlock(const char* kind, const Step& s) {
  return schema::ContainerMeta{kind, s.UIID, s.SysID, s.ConnectedTo, ""};
}

// Declared early because it and collectIfContainers call each other.
void collectContainers(const Step& s, ContainerMap& out);

// Blocks among an If's or Try's children that continue a nested If or Try are
// keyed under that nested block, where the document places them.
void collectIfContainers(const Step& s, ContainerMap& out) {
  const std::vector<model::StepPtr> children = attachContinuationBlocks(s.Children);
  int elseIfIndex = 0;
  for (const auto& c : children) {
    if (c->Kind == StepKind::ElseIf) {
      if (!c->UIID.empty()) {
        out[s.UIID + ":else_if:" + std::to_string(elseIfIndex)] = linkedBlock("else_if", *c);
        ++elseIfIndex;
      }
      collectContainerMetadata(c->Children, out);
    } else if (c->Kind == StepKind::Else) {
      if (!c->UIID.empty()) out[s.UIID + ":else"] = linkedBlock("else", *c);
      collectContainerMetadata(c->Children, out);
    }
  }
  // What is left are the then steps. They are visited one by one, not through
  // collectContainerMetadata, because their continuation blocks were already attached at the top
  // of this function.
  for (const auto& c : children) {
    if (c->Kind != StepKind::ElseIf && c->Kind != StepKind::Else) collectContainers(*c, out);
  }
}

void collectContainers(const Step& s, ContainerMap& out) {
  // A synthetic container gets no key; its children are treated as an ordinary list.
  if (s.IsSynthetic) {
    collectContainerMetadata(s.Children, out);
    return;
  }
  switch (s.Kind) {
    case StepKind::If: collectIfContainers(s, out); return;
    case StepKind::Parallel:
      for (size_t j = 0; j < s.Children.size(); ++j) {
        const Step& branch = *s.Children[j];
        if (!branch.UIID.empty()) {
          // The number is the child's position, so a branch without a UI id gets no entry but
          // still uses up its number. If the middle one of three has none, the keys end in 0 and
          // 2.
          out[s.UIID + ":branch:" + std::to_string(j)] =
              schema::ContainerMeta{"parallel_branch", branch.UIID, branch.SysID, "", s.UIID};
        }
        collectContainerMetadata(branch.Children, out);
      }
      return;
    case StepKind::Try:
      for (const auto& c : attachContinuationBlocks(s.Children)) {
        if (c->Kind == StepKind::Catch && !c->UIID.empty()) {
          // The key has no number, so when several Catches with UI ids occur the last one stays,
          // in line with the export, where a later Catch replaces an earlier one.
          out[s.UIID + ":catch"] = linkedBlock("catch", *c);
          collectContainerMetadata(c->Children, out);
        } else {
          collectContainers(*c, out);
        }
      }
      return;
    // Other kinds add no key themselves, but an If, Try or Parallel nested in them still has to be
    // found.
    default: collectContainerMetadata(s.Children, out);
  }
}

std::map<std::string, std::string> variableIDs(const std::vector<model::Variable>& vars) {
  std::map<std::string, std::string> out;
  for (const auto& v : vars) {
    // Variables without a sys_id are left out, so a missing key means that no identity is known.
    if (!v.SysID.empty()) out[v.Element.empty() ? v.Name : v.Element] = v.SysID;
  }
  return out;
}

}  // namespace

void detail::collectStepMetadata(const std::vector<model::StepPtr>& steps,
                                 std::map<std::string, schema::StepMeta>& out) {
  for (const auto& s : steps) {
    if (!s->IsSynthetic && !s->UIID.empty() && !s->SysID.empty()) {
      out[s->UIID] = schema::StepMeta{s->SysID, recordType(s->Kind), s->UpdatedOn, s->ModCount, ""};
    }
    // Runs for skipped steps too: a synthetic container or a step lacking an id may still hold
    // steps that have both.
    collectStepMetadata(s->Children, out);
  }
}

// Blocks stored beside the If or Try they continue are keyed as that block's
// containers, as they stand in the exported document.
void detail::collectContainerMetadata(const std::vector<model::StepPtr>& steps, ContainerMap& out) {
  for (const auto& s : attachContinuationBlocks(steps)) collectContainers(*s, out);
}

schema::FlowMeta buildFlowMetadata(const model::Flow& flow) {
  schema::FlowMeta meta;
  meta.UpdatedOn = flow.UpdatedOn;
  meta.UpdatedBy = flow.UpdatedBy;
  meta.ModCount = flow.ModCount;
  meta.TopLevelTryUIID = flow.TopLevelTryUIID;
  if (flow.Trigger) meta.TriggerSysID = flow.Trigger->SysID;
  collectStepMetadata(flow.Steps, meta.Steps);
  collectContainerMetadata(flow.Steps, meta.Containers);
  meta.Inputs = variableIDs(flow.Inputs);
  meta.Outputs = variableIDs(flow.Outputs);
  meta.Variables = variableIDs(flow.Variables);
  for (const auto& st : flow.Stages) {
    // Keyed by the stage's value, not its label, so two stages with the same value share one
    // entry.
    if (!st.SysID.empty()) meta.Stages[st.Value] = st.SysID;
  }
  return meta;
}

}  // namespace convert
