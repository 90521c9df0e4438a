/*
 * Builds a commented starter definition as YAML text for a user to edit. GenerateTemplate picks
 * the flow or the subflow generator, and each joins a banner, the shared header, its own trigger
 * or inputs and outputs, the variables sample and two example steps. The two differ as the rules
 * in validate.cpp demand: a flow must have a trigger, a subflow must not.
 */
#include "schema/template.h"

#include "util/text.h"

namespace schema {

namespace {

// Each line starts with # so that a YAML reader skips the banner, and the last one ends in a
// newline so that one more gives a blank line.
const char* const kFlowBanner =
    "# tavrine YAML Flow Definition\n"
    "# ============================\n"
    "#\n"
    "# This template defines a ServiceNow flow that can be created with:\n"
    "#   tavrine --instance <url> --create flow.yaml [auth]\n"
    "#\n"
    "# Validate offline with:\n"
    "#   tavrine --validate flow.yaml\n"
    "#\n"
    "# Pill reference syntax:\n"
    "#   $trigger.current.<field>   - trigger record field\n"
    "#   $<step_id>.<output>        - step output (step id must match an 'id:' field)\n"
    "#   $variable.<name>           - flow scratch variable\n"
    "#\n"
    "# For the full YAML spec, see: tavrine --help or docs/spec/FLOW_SPEC.md\n";

// Differs from the flow banner in the pills it explains: $input replaces $trigger, because a
// subflow takes parameters and has no trigger.
const char* const kSubflowBanner =
    "# tavrine YAML Subflow Definition\n"
    "# ================================\n"
    "#\n"
    "# This template defines a ServiceNow subflow that can be created with:\n"
    "#   tavrine --instance <url> --create subflow.yaml [auth]\n"
    "#\n"
    "# Validate offline with:\n"
    "#   tavrine --validate subflow.yaml\n"
    "#\n"
    "# Pill reference syntax:\n"
    "#   $input.<name>              - subflow input parameter\n"
    "#   $<step_id>.<output>        - step output (step id must match an 'id:' field)\n"
    "#   $variable.<name>           - flow scratch variable\n"
    "#\n"
    "# For the full YAML spec, see: tavrine --help or docs/spec/FLOW_SPEC.md\n";

// Wholly commented out, so the document has no variables until the user uncomments it. The default
// is quoted to keep 0 a string in YAML.
const char* const kVariablesSample =
    "# Scratch variables (optional)\n"
    "# variables:\n"
    "#   - name: counter\n"
    "#     type: integer\n"
    "#     default: \"0\"\n";

// The type has to be flow or subflow, the two that validation accepts. The name is the one part
// the caller's user chooses, hence util::Quote around it.
std::string header(const std::string& name, const char* type) {
  return "name: " + util::Quote(name) + "\ntype: " + type + "\nstatus: draft\nrun_as: system\naccess: public\n";
}

// The trigger has a table because a record trigger needs one. The second step may refer to
// $find_incident.record only because the step with that id stands before it; renaming the id means
// changing both places.
std::string generateFlowTemplate(const std::string& name) {
  return std::string(kFlowBanner) + "\n" + header(name, "flow") + "\n" +
         "# Trigger: what starts this flow\n"
         "# Supported types: record_created, record_updated, record_created_or_updated,\n"
         "#   daily, weekly, monthly, repeat, run_once, service_catalog, inbound_email,\n"
         "#   knowledge_management, remote_table_query, sla_task\n"
         "trigger:\n"
         "  type: record_created\n"
         "  table: incident\n"
         "  # conditions: \"priority=1^active=true\"  # optional ServiceNow encoded query filter\n"
         "\n" +
         kVariablesSample +
         "\n"
         "steps:\n"
         "  # Step 1: Look up the incident record\n"
         "  - action: lookup_record\n"
         "    id: find_incident\n"
         "    name: Find Incident\n"
         "    inputs:\n"
         "      table: incident\n"
         "      conditions: \"number=$trigger.current.number\"\n"
         "\n"
         "  # Step 2: Update the record with a work note\n"
         "  - action: update_record\n"
         "    name: Update Incident\n"
         "    inputs:\n"
         "      table: incident\n"
         "      record: $find_incident.record\n"
         "      values:\n"
         "        work_notes: \"Flow processed this incident\"\n";
}

// The pill names table_name and record_sys_id must be kept equal to the declared inputs by hand,
// since the pill check passes over $input references.
std::string generateSubflowTemplate(const std::string& name) {
  return std::string(kSubflowBanner) + "\n" + header(name, "subflow") + "\n" +
         "# Subflow inputs: parameters passed by the calling flow\n"
         "inputs:\n"
         "  - name: table_name\n"
         "    type: string\n"
         "    mandatory: true\n"
         "    label: Table Name\n"
         "  - name: record_sys_id\n"
         "    type: string\n"
         "    mandatory: true\n"
         "    label: Record Sys ID\n"
         "\n"
         "# Subflow outputs: values returned to the calling flow\n"
         "outputs:\n"
         "  - name: success\n"
         "    type: boolean\n"
         "    label: Success\n"
         "\n" +
         kVariablesSample +
         "\n"
         "steps:\n"
         "  # Step 1: Look up the record using input parameters\n"
         "  - action: lookup_record\n"
         "    id: find_record\n"
         "    name: Find Record\n"
         "    inputs:\n"
         "      table: $input.table_name\n"
         "      conditions: \"sys_id=$input.record_sys_id\"\n"
         "\n"
         "  # Step 2: Update the record\n"
         "  - action: update_record\n"
         "    name: Update Record\n"
         "    inputs:\n"
         "      table: $input.table_name\n"
         "      record: $find_record.record\n"
         "      values:\n"
         "        work_notes: \"Processed by subflow\"\n";
}

}  // namespace

// The comparison is exact, so "Subflow" with a capital gives the flow template, and no kind is
// rejected.
std::string GenerateTemplate(const std::string& kind, const std::string& name) {
  return kind == "subflow" ? generateSubflowTemplate(name) : generateFlowTemplate(name);
}

}  // namespace schema
