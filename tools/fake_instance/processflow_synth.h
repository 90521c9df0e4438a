#pragma once

// The processflow answer of a flow that has no processflow file, built from
// the tables as an instance builds it:
//   - actionInstances, flowLogicInstances, subFlowInstances from the step
//     records of both generations: id = sys_id, uiUniqueIdentifier = ui_id,
//     name, order, and inputs. A `_v2` record's inputs are decoded from its
//     stored values ("values", else "action_inputs"; "subflow_inputs" for
//     subflows: Base64 of gzip of JSON); a first-generation record's come
//     from records of their own: sys_variable_value (document = the step's
//     table, document_key = its sys_id, variable = the input's definition,
//     whose element names it), sys_element_mapping (id = the step's sys_id,
//     field = the input's name) and sys_hub_input_scripts (instance, the
//     input_name, script);
//   - triggerInstances from sys_hub_trigger_instance, inputs from its
//     sys_variable_value rows as for a step (data of older shape may carry
//     the fields "table" and "conditions", answered as the inputs "table"
//     and "condition");
//   - stages from sys_hub_flow_stage, one row per stage with the fields
//       flow               the flow (or its snapshot) the stage belongs to
//       label, value       the stage's label and value
//       order              a number
//       always_show        "true" or "false"
//       component_indexes  the step indexes, "0,1,2" (a JSON array text also reads)
//     answered as {id: sys_id, stageId: sys_id, label, value, order,
//     componentIndexes, alwaysShow}, keyed by value.
// A row belongs to the flow when its "flow" is the flow's sys_id or one of
// its snapshots (latest_snapshot, master_snapshot).

#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace fake {

// The answer's body, or nothing when sys_hub_flow has no such flow.
std::optional<nlohmann::json> SynthesizeProcessFlow(const std::map<std::string, nlohmann::json>& tables,
                                                    const std::string& flowSysID);

// The step values stored in a record ("values" and the like) as processflow
// inputs; empty when they do not decode.
nlohmann::json DecodeStoredInputs(const std::string& stored);

}  // namespace fake
