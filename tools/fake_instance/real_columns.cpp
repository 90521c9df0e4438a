// Facts about real flow records: the columns of each table. Derived from
// public update-set exports (a 2020 draft, a 2023 and a 2024 published flow,
// all first-generation step tables) and the records of two 2025 subflows
// (release 28100, the `_v2` step tables, which list non-empty fields only).
#include "real_columns.h"

#include <map>
#include <set>

#include "sn/records.h"

namespace fake {

namespace {

using Columns = std::map<std::string, std::set<std::string>>;

// The fields a record type of the reader reads from a table.
template <class T>
void addReadFields(std::set<std::string>& out) {
  // Takes the column names from the reader's own field list, so a field added to the reader
  // becomes a column here without another edit. The set drops names that are already present,
  // which makes the call harmless for a list that overlaps.
  for (const auto& f : T::Fields()) out.insert(f.json);
}

// The columns of a dictionary record, which flow inputs, outputs and
// variables are (2020, 2023, 2024 exports and 2025 records).
// clang-format off
const std::set<std::string> kDictionaryColumns = {
      "active", "array", "array_denormalized", "attributes", "audit", "calculation", "choice", "choice_field",
      "choice_table", "column_label", "comments", "create_roles", "default_value", "defaultsort",
      "delete_roles", "dependent", "dependent_on_field", "display", "dynamic_creation",
      "dynamic_creation_script", "dynamic_default_value", "dynamic_ref_qual", "element", "element_reference",
      "foreign_database", "formula", "function_definition", "function_field", "help", "hint", "internal_type",
      "label", "mandatory", "max_length", "model", "model_id", "model_table", "name", "next_element", "order",
      "primary", "read_only", "read_roles", "reference", "reference_cascade_rule", "reference_floats",
      "reference_key", "reference_qual", "reference_qual_condition", "reference_type", "sizeclass",
      "spell_check", "staged", "sys_class_name", "sys_created_by", "sys_created_on", "sys_id", "sys_mod_count",
      "sys_name", "sys_package", "sys_policy", "sys_scope", "sys_update_name", "sys_updated_by",
      "sys_updated_on", "table_reference", "text_index", "unique", "use_dependent_field", "use_dynamic_default",
      "use_reference_qualifier", "virtual", "virtual_type", "widget", "write_roles", "xml_view"
};
// clang-format on

Columns build() {
  // clang-format off
  Columns c = {
      // 2020, 2023, 2024 exports; 2025 records add version, version_record
      {"sys_hub_flow",
       {
      "access", "acls", "active", "annotation", "attributes", "authored_on_release_version",
      "callable_by_client_api", "category", "compiler_build", "copied_from", "copied_from_name", "description",
      "display_name_after_preview", "flow_priority", "generation_source", "internal_name", "label_cache",
      "latest_snapshot", "master_snapshot", "name", "natlang", "outputs", "pre_compiled", "remote_trigger_id",
      "run_as", "run_with_roles", "sc_callable", "show_draft_actions", "show_triggered_flows", "status",
      "substatus", "sys_class_name", "sys_created_by", "sys_created_on", "sys_domain", "sys_domain_path",
      "sys_id", "sys_mod_count", "sys_name", "sys_overrides", "sys_package", "sys_policy", "sys_scope",
      "sys_update_name", "sys_updated_by", "sys_updated_on", "type", "version", "version_record"
       }},
      // 2020, 2023, 2024 exports
      {"sys_hub_flow_snapshot",
       {
      "access", "acls", "active", "annotation", "attributes", "authored_on_release_version",
      "callable_by_client_api", "category", "copied_from", "copied_from_name", "description", "flow_priority",
      "internal_name", "label_cache", "master", "name", "natlang", "outputs", "parent_flow",
      "remote_trigger_id", "run_as", "run_with_roles", "sc_callable", "status", "sys_class_name",
      "sys_created_by", "sys_created_on", "sys_domain", "sys_domain_path", "sys_id", "sys_mod_count",
      "sys_name", "sys_overrides", "sys_package", "sys_policy", "sys_scope", "sys_update_name",
      "sys_updated_by", "sys_updated_on", "type"
       }},
      // 2020, 2023, 2024 exports: no table or conditions column
      {"sys_hub_trigger_instance",
       {
      "comment", "display_text", "flow", "name", "remote_sys_id", "sys_created_by", "sys_created_on", "sys_id",
      "sys_mod_count", "sys_scope", "sys_updated_by", "sys_updated_on", "trigger_definition", "trigger_inputs",
      "trigger_outputs", "trigger_type"
       }},
      // 2023 export
      {"sys_hub_flow_stage",
       {
      "always_show", "ancestor_array_position", "ancestor_component_id", "ancestor_stage_id",
      "ancestral_if_else_logic", "component_indexes", "duration", "flow", "label", "order", "stage_id",
      "states", "sys_created_by", "sys_created_on", "sys_id", "sys_mod_count", "sys_scope", "sys_updated_by",
      "sys_updated_on", "type", "value"
       }},
      // 2020, 2023, 2024 exports
      {"sys_hub_action_instance",
       {
      "action_inputs", "action_type", "action_type_parent", "attributes", "comment", "compiled_snapshot",
      "display_text", "flow", "generation_source", "order", "parent_ui_id", "sys_class_name", "sys_created_by",
      "sys_created_on", "sys_id", "sys_mod_count", "sys_scope", "sys_updated_by", "sys_updated_on", "ui_id"
       }},
      // 2020, 2023, 2024 exports
      {"sys_hub_flow_logic",
       {
      "attributes", "block", "comment", "connected_to", "decision_table", "decision_table_inputs",
      "display_text", "extended_inputs", "flow", "flow_variable", "flow_variables_assigned",
      "generation_source", "inputs", "logic_definition", "order", "outputs_assigned", "outputs_to_assign",
      "parent_ui_id", "sys_class_name", "sys_created_by", "sys_created_on", "sys_id", "sys_mod_count",
      "sys_scope", "sys_updated_by", "sys_updated_on", "ui_id", "workflow_inputs", "workflow_reference"
       }},
      // 2020, 2023, 2024 exports
      {"sys_variable_value",
       {
      "document", "document_key", "order", "sys_class_name", "sys_created_by", "sys_created_on", "sys_id",
      "sys_mod_count", "sys_updated_by", "sys_updated_on", "value", "variable"
       }},
      // 2020, 2023, 2024 exports
      {"sys_element_mapping",
       {
      "field", "id", "sys_created_by", "sys_created_on", "sys_id", "sys_mod_count", "sys_updated_by",
      "sys_updated_on", "table", "value"
       }},
      // 2024 export
      {"sys_hub_input_scripts",
       {
      "active", "input_name", "instance", "referenced_table", "script", "sys_created_by", "sys_created_on",
      "sys_id", "sys_mod_count", "sys_updated_by", "sys_updated_on"
       }},
      // 2025 records (non-empty fields only)
      {"sys_hub_action_instance_v2",
       {
      "action_type", "action_type_parent", "compiled_snapshot", "flow", "order", "ui_id", "values"
       }},
      // 2025 records (non-empty fields only)
      {"sys_hub_flow_logic_instance_v2",
       {
      "block", "flow", "flow_variables_assigned", "logic_definition", "order", "outputs_assigned", "ui_id",
      "values"
       }},
  };
  // clang-format on
  // No export holds a first-generation subflow call: the columns every step
  // table has, and what the reader reads of one.
  c["sys_hub_sub_flow_instance"] = {"attributes",        "comment",        "display_text",   "flow",
                                    "generation_source", "order",          "parent_ui_id",   "sys_class_name",
                                    "sys_created_by",    "sys_created_on", "sys_id",         "sys_mod_count",
                                    "sys_scope",         "sys_updated_by", "sys_updated_on", "ui_id"};
  // Has to run before the `_v2` subflow table is copied from this set further down, or the copy
  // would lack the fields that only the reader names.
  addReadFields<sn::SNSubFlowInstance>(c["sys_hub_sub_flow_instance"]);
  // The `_v2` records list only their non-empty fields: a `_v2` table has
  // the columns of its first-generation table, those the 2025 records show
  // and those the reader reads.
  c["sys_hub_action_instance_v2"].insert(c["sys_hub_action_instance"].begin(), c["sys_hub_action_instance"].end());
  // Only the `_v2` set gets the reader's fields; the first-generation action table keeps exactly
  // the columns of the exports. After the merge the `_v2` set holds both "values", from the 2025
  // records, and "action_inputs", from the first generation, which are the two fields
  // SynthesizeProcessFlow tries to decode for an action.
  addReadFields<sn::SNActionInstance>(c["sys_hub_action_instance_v2"]);
  // Brings in the columns that the 2025 list does not show. "sys_id" is one of them: without this
  // merge it would not count as a column of the `_v2` logic table.
  c["sys_hub_flow_logic_instance_v2"].insert(c["sys_hub_flow_logic"].begin(), c["sys_hub_flow_logic"].end());
  // Adds to the union and removes nothing, so its order relative to the insert above does not
  // matter. As with actions, the first-generation logic table is left as the exports show it.
  addReadFields<sn::SNFlowLogic>(c["sys_hub_flow_logic_instance_v2"]);
  // A copy, not a link: a column added to the first-generation set after this line would not reach
  // the `_v2` table. No literal list names "subflow_inputs", which SynthesizeProcessFlow decodes
  // for these rows, so it is a column only if SNSubFlowInstance lists it among its fields.
  c["sys_hub_sub_flow_instance_v2"] = c["sys_hub_sub_flow_instance"];
  // Inputs, outputs and variables of a flow are all dictionary records. Each table gets its own
  // copy of the set, so one can later be extended without changing the other two.
  for (const char* table : {"sys_hub_flow_input", "sys_hub_flow_output", "sys_hub_flow_variable"}) {
    c[table] = kDictionaryColumns;
  }
  return c;
}

}  // namespace

// Null means that nothing is known about the table, which is different from a table without
// columns, so callers must test for it before they look up a field. The pointer leads into a
// static map that is not changed after it is built: it stays valid while the program runs, and the
// caller must not delete it.
const std::set<std::string>* RealColumns(const std::string& table) {
  // Built on the first call and then shared; the language guarantees that concurrent first calls
  // build it once. build() copies kDictionaryColumns, a file-level constant, so the first call
  // should come after static initialization, not from the initializer of another file's global.
  static const Columns kColumns = build();
  auto it = kColumns.find(table);
  // Points at the set inside the map, so repeated lookups cost no copy of the column names.
  return it == kColumns.end() ? nullptr : &it->second;
}

// A fallback for exports that carry value records but not the platform definitions they point at.
// InputRecords::Of asks here only after its own index of the loaded tables has no match, and on an
// empty result it goes on to the display value of the reference. The match is exact, including
// letter case.
std::string RealInputElement(const std::string& sysID) {
  // Several ids share a name, because different trigger definitions each have their own "table"
  // and "condition" input. The map therefore works only from id to name; a name does not lead back
  // to one id.
  static const std::map<std::string, std::string> kElements = {
      {"cfca92e0c31322002841b63b12d3ae00", "table"},       {"66aadea0c31322002841b63b12d3aebf", "condition"},
      {"cf1e1980c32222002841b63b12d3aea0", "table"},       {"707dd180c32222002841b63b12d3aecb", "condition"},
      {"2b9def50c31132002841b63b12d3ae5b", "run_trigger"},
  };
  auto it = kElements.find(sysID);
  return it == kElements.end() ? "" : it->second;
}

}  // namespace fake
