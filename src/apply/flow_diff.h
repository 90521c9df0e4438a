#pragma once

#include <string>
#include <utility>
#include <vector>

#include "schema/flow_def.h"

namespace apply {

// What happened to one part of a flow between two definitions. A step that
// only changed its place or its order among its neighbours is Moved; code that
// acts on a changed part acts on a moved one too (see IsChange).
enum class ChangeKind { Added, Changed, Moved, Removed };

// Whether a part that is on both sides differs: Changed or Moved.
inline bool IsChange(ChangeKind kind) { return kind == ChangeKind::Changed || kind == ChangeKind::Moved; }

// One field of a part, before and after (empty on the side it is absent).
struct FieldChange {
  std::string field, before, after;
};

// A part of the flow that differs: the header, the trigger, a variable, a
// stage or a step. Steps name their path in the newer document (the older
// one for a removed step) and their type and name.
struct PartChange {
  ChangeKind kind = ChangeKind::Changed;
  std::string part;   // "flow", "trigger", "input", "output", "variable", "stage", "step", "metadata"
  std::string path;   // "steps[1].then[0]", a variable's name, a stage's value
  std::string title;  // "Update Record" (update_record)
  std::vector<FieldChange> fields;
};

struct FlowDiff {
  std::vector<PartChange> changes;
  bool empty() const { return changes.empty(); }
  int Count(ChangeKind kind) const;
};

// Whether the identities of the instance's records (the flow's `sys_id`, the
// steps' `uuid`, `_metadata`) are compared too, or only used to match steps.
enum class Identities { Ignore, Compare };

// How steps are paired across the two sides. ByIdentity pairs only steps
// that share a ui id (`uuid`) or an id, as the update plan needs: a step
// without either is new. ByIdentityThenContent then pairs the steps left over
// by their content, for documents written without identities (a plain
// export): first steps of the same type, text and name, in document order,
// then steps of the same type at the same path (a renamed step).
enum class StepMatching { ByIdentity, ByIdentityThenContent };

struct DiffOptions {
  Identities identities = Identities::Ignore;
  StepMatching matching = StepMatching::ByIdentity;
};

// The differences that change what a flow is, from `before` to `after`.
// Steps are paired as `options.matching` says; a paired step that differs in
// type, name, comment or inputs is changed, and one that differs only in its
// place (the block it sits in) or its order among its paired neighbours is
// moved. Key order, quoting and comments never show, since both sides are
// read documents; identities show only as `options.identities` says.
FlowDiff DiffFlows(const schema::FlowDef& before, const schema::FlowDef& after, const DiffOptions& options = {});

// Steps of two documents taken for one another: (the step of `after`, the
// step of `before`).
using StepPairs = std::vector<std::pair<const schema::StepDef*, const schema::StepDef*>>;

// The steps of `after` that are steps of `before`, paired by identity as
// DiffFlows pairs them by default.
StepPairs MatchSteps(const schema::FlowDef& before, const schema::FlowDef& after);

// DiffFlows with the steps paired as `pairs` says, so that an update's review
// and its writes come from one pairing. Identities are not compared.
FlowDiff DiffPairedFlows(const schema::FlowDef& before, const schema::FlowDef& after, const StepPairs& pairs);

// An input value as one text, for comparing and showing.
std::string InputText(const schema::InputValue& v);

}  // namespace apply
