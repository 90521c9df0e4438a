#pragma once

#include <map>
#include <string>
#include <vector>

#include "apply/minted_ids.h"
#include "schema/flow_def.h"
#include "schema/step_type.h"

namespace apply {

// Which instance table family a step record belongs to.
enum class StepTable { Action, Subflow, FlowLogic };

// What a placed record stands for: a step of the document, or one of the
// blocks the document nests under a step and the instance keeps as records.
enum class Block { Step, ElseIf, Else, Catch, Branch };

// One step record of a document, placed as the instance stores it: with its
// minted identities, its parent block's ui id, the block it continues (an
// Else If, Else or Catch beside its If or Try) and its order number. Blocks
// the document nests (else-if entries, else, catch, parallel branches) are
// records of their own.
struct PlacedStep {
  StepTable table = StepTable::FlowLogic;
  Block block = Block::Step;
  schema::StepType type = schema::StepType::None;  // the step's, or the type of the block's step
  const schema::StepDef* step = nullptr;           // the document's step; null for the blocks
  const schema::ElseIfDef* elseIf = nullptr;       // for "else_if"
  std::string path;                                // "steps[0].then[1]"
  schema::SourcePos pos;
  std::string sysID, uiid, parentUIID, connectedTo;
  // The order as the designer numbers components: one count over the whole
  // flow in document order, in which every step, else-if entry, non-empty
  // else, non-empty catch and branch takes the next number. Inside a parallel
  // branch the order is the branch's number, "➛", and the count since it.
  int number = 0;
  std::string order;
  std::string place;       // "in If \"Priority is 1\"", empty at the top level
  std::string definition;  // the flow-logic definition's name; empty for actions and subflow calls
};

struct Layout {
  std::vector<PlacedStep> steps;                // in document order, parents first
  std::map<std::string, size_t> byID;           // the document's step ids -> index
  std::map<std::string, std::string> newUIIDs;  // ui ids the document carried -> minted ones
};

// Places every step of the document and mints its identities.
Layout LayOut(const schema::FlowDef& def, IdSource& ids);

// The flow-logic definition the instance keeps a step type or block as
// (For Each -> "For Each", a branch -> "Parallel Branch"); empty for actions
// and subflow calls.
std::string LogicDefinitionName(schema::StepType type, Block block);

// The document's main text of a step: the value of its type key.
inline std::string TypeValue(const schema::StepDef& s) { return s.TypeText; }

}  // namespace apply
