#pragma once

#include <map>
#include <string>
#include <tuple>

#include "apply/layout.h"
#include "apply/record_tables.h"
#include "apply/stored_values.h"
#include "apply/trigger_inputs.h"
#include "schema/flow_def.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// A record of the instance that a document names.
struct NamedRecord {
  std::string sysID, name;
};

// What the document's names are on the instance.
struct ResolvedNames {
  std::map<std::string, NamedRecord> actions;   // the document's `action` text -> action type definition
  std::map<std::string, NamedRecord> logic;     // flow-logic definition name -> definition
  std::map<std::string, NamedRecord> subflows;  // the document's `subflow` text -> subflow
  // The version of each action (by the sys_id of its definition) that steps
  // run: its published snapshot when it has one, else the definition itself.
  std::map<std::string, std::string> actionSnapshots;
  // The inputs of each action (by the sys_id of its definition), in their
  // order: the parameters of its steps' value entries.
  std::map<std::string, std::vector<InputParameter>> actionInputs;
  // The inputs of the record trigger's definition by name ("table", "condition").
  std::map<std::string, TriggerInput> triggerInputs;
  // Which tables the instance keeps steps in; the steps are written there.
  Generation generation = Generation::Second;
  // In the first generation, the records that hold a flow's step inputs
  // already: (step sys_id, table, key) -> sys_id, the key being the input's
  // record for sys_variable_value and the input's name for the others.
  std::map<std::tuple<std::string, std::string, std::string>, std::string> stepInputRecords;
  // In the first generation, the input records of each flow-logic definition
  // (by its sys_id), in their order.
  std::map<std::string, std::vector<InputParameter>> logicInputs;
};

// The trigger whose definition's inputs a document needs: its type, and on
// an update the sys_id of the flow's trigger instance.
struct TriggerWanted {
  std::string type;  // the trigger type ("record_create")
  std::string sysID;
};

// Looks up every action, flow-logic definition and subflow the placed steps
// name, in one query per kind (and more only for very long name lists). A
// name the instance lacks is an error naming the step (path and line), the
// name, and the closest name the instance has. Reads the inputs of each
// action found, and with `trigger` (a record trigger with a table) the
// inputs of its definition. Sends only GET requests.
util::Result<ResolvedNames> ResolveNamesCtx(const util::Context& ctx, const sn::Client& client, const Layout& layout,
                                            const TriggerWanted* trigger = nullptr);

// The ServiceNow action name the document's `action` text stands for: the
// alias's action, or the text itself.
std::string ActionName(const std::string& text);

}  // namespace apply
