#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace apply {

// A pill the instance will resolve, with the label the flow's label cache
// gives it, so that the show command names it as the document did
// ("‹Trigger: number›", "‹Step 3 - Look Up Record: record›", "‹Var: count›").
struct PillLabel {
  std::string name;       // the pill as the instance stores it, without braces
  std::string label;      // levels joined by "➛"
  std::string reference;  // the trigger record's table, for the trigger record pill
  std::string type;
};

// A step of the document as pills see it.
struct PillStep {
  std::string uiid;
  int order = 0;      // its order number on the instance
  std::string title;  // the name the instance shows for it
};

// What the document's references are turned into.
struct PillScope {
  std::string triggerPrefix;  // "Created_1"; empty for a subflow, which has no trigger
  std::string triggerTitle;   // "Record Created"
  std::string triggerTable;
  std::map<std::string, PillStep> stepsByID;    // the document's step ids
  std::map<std::string, std::string> newUIIDs;  // ui ids an exported document carried -> new ones
  std::map<std::string, PillStep> stepsByUIID;  // new ui id -> step
  std::map<int, PillStep> stepsByNumber;        // the steps' order numbers -> step
  std::set<std::string> variables, inputs;      // declared names
  // Declared labels -> names, for pills an export shows by a label.
  std::map<std::string, std::string> variableLabels, inputLabels;
};

// Turns the document's references ($trigger.current.x, $input.x,
// $variable.x, $<step_id>.<output>) into the instance's {{...}} pills, moves
// {{<ui id>.<output>}} pills of an exported document to the new ui ids, and
// turns pills an export shows by their label (‹Trigger: x›, ‹Step 2 - Look
// Up Record: record›, ‹Var: x›, ‹Input: x›) back into pills, a step named by
// its order number. Every pill made is added to `labels` (by name). A
// reference to a step, variable or input the document does not have, to the
// trigger of a subflow, or a shown pill whose levels are labels rather than
// names, is an error naming it.
util::Result<std::string> TranslatePills(std::string_view text, const PillScope& scope,
                                         std::map<std::string, PillLabel>& labels);

// The flow's label cache: a JSON array of the labelled pills.
std::string LabelCacheJSON(const std::map<std::string, PillLabel>& labels);

}  // namespace apply
