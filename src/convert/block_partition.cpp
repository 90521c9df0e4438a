/*
 * Regroups a flat list of sibling steps so that the branches of If and Try blocks sit with their
 * owners. attachContinuationBlocks resolves links within one list, and both partition functions
 * run it on the children before sorting the result by kind. Steps are shared by pointer; only
 * owners that gain blocks are copied.
 */
#include "convert/block_partition.h"

#include <map>
#include <set>
#include <string>

namespace convert {

namespace {

using model::Step;
using model::StepKind;
using model::StepPtr;

bool isLinkedBlock(const Step& s) {
  return s.Kind == StepKind::ElseIf || s.Kind == StepKind::Else || s.Kind == StepKind::Catch;
}

// The step in `byUIID` that `block` continues, following Else If chains up to
// their If; null when the chain leaves the list, loops or ends elsewhere.
const Step* ownerOf(const Step& block, const std::map<std::string, const Step*>& byUIID) {
  // Starting with the block itself makes a self-link end in null, as a longer ring of Else Ifs
  // does.
  std::set<const Step*> seen{&block};
  const Step* current = &block;
  while (!current->ConnectedTo.empty()) {
    const auto it = byUIID.find(current->ConnectedTo);
    if (it == byUIID.end()) return nullptr;
    const Step* target = it->second;
    if (block.Kind == StepKind::Catch) return target->Kind == StepKind::Try ? target : nullptr;
    // An Else linked to Else If B, itself linked to If A, takes two rounds: B is remembered and
    // followed, then A is returned.
    if (target->Kind == StepKind::If) return target;
    if (target->Kind != StepKind::ElseIf || !seen.insert(target).second) return nullptr;
    current = target;
  }
  return nullptr;
}

}  // namespace

std::vector<StepPtr> attachContinuationBlocks(const std::vector<StepPtr>& steps) {
  std::map<std::string, const Step*> byUIID;
  for (const auto& s : steps) {
    // When two steps share a UIID, links lead to the later one.
    if (!s->UIID.empty()) byUIID[s->UIID] = s.get();
  }
  std::map<const Step*, std::vector<StepPtr>> attached;  // owner -> blocks in list order
  std::set<const Step*> moved;
  for (const auto& s : steps) {
    if (!isLinkedBlock(*s)) continue;
    if (const Step* owner = ownerOf(*s, byUIID)) {
      attached[owner].push_back(s);
      moved.insert(s.get());
    }
  }
  if (attached.empty()) return steps;
  std::vector<StepPtr> out;
  for (const auto& s : steps) {
    // Owners are Ifs and Trys, which are not moved themselves, so a moved block always reappears
    // under its owner's copy.
    if (moved.count(s.get())) continue;
    const auto it = attached.find(s.get());
    if (it == attached.end()) {
      out.push_back(s);
      continue;
    }
    auto copy = std::make_shared<Step>(*s);
    // One pass per kind sets the order, with list order inside a kind: Else If 1, Else, Else If 2
    // are appended as Else, Else If 1, Else If 2.
    for (const StepKind kind : {StepKind::Else, StepKind::ElseIf, StepKind::Catch}) {
      for (const auto& block : it->second) {
        if (block->Kind == kind) copy->Children.push_back(block);
      }
    }
    out.push_back(std::move(copy));
  }
  return out;
}

IfParts partitionIfChildren(const std::vector<StepPtr>& children) {
  IfParts parts;
  // Links are resolved first, or the Else of a nested If would be taken for this If's own.
  const std::vector<StepPtr> linked = attachContinuationBlocks(children);
  for (const auto& c : linked) {
    if (c->Kind == StepKind::ElseIf) {
      parts.elseIfs.push_back(c);
    } else if (c->Kind == StepKind::Else) {
      if (parts.elseBlock) parts.replacedElses.push_back(parts.elseBlock);
      parts.elseBlock = c;
      parts.elseChildren = c->Children;
    } else {
      parts.thenSteps.push_back(c);
    }
  }
  return parts;
}

TryParts partitionTryChildren(const std::vector<StepPtr>& children) {
  TryParts parts;
  const std::vector<StepPtr> linked = attachContinuationBlocks(children);
  for (const auto& c : linked) {
    if (c->Kind == StepKind::Catch) {
      // With Catches C1 and then C2 left in the list, C1 ends in replacedCatches and C2 supplies
      // the block and its children.
      if (parts.catchBlock) parts.replacedCatches.push_back(parts.catchBlock);
      parts.catchBlock = c;
      parts.catchChildren = c->Children;
    } else {
      parts.doSteps.push_back(c);
    }
  }
  return parts;
}

}  // namespace convert
