/*
 * Ties Table API column names to the members of the record types. Each Fields() returns a table of
 * pairs, a column name and a pointer to the member that holds it, so generic code can handle a
 * record without knowing its type. A table is built on the first call and shared by later ones.
 * The three flow variable types take their common columns from variableColumns. To add a column,
 * declare the member in the record and add its pair here.
 */
#include "sn/records.h"

namespace sn {

// The reference stays valid until the program's statics are destroyed, so callers may keep it; the
// same holds for the other record types.
const std::vector<FieldSpec<SNFlow>>& SNFlow::Fields() {
  // As a local static the table is initialized once, even when several threads call first, and it
  // is ready for a call made while another file's statics are being set up. The compiler checks
  // that each member exists, but not that the string is the right column: a misspelled name still
  // builds.
  static const std::vector<FieldSpec<SNFlow>> fields = {
      {"sys_id", &SNFlow::SysID},
      {"name", &SNFlow::Name},
      {"internal_name", &SNFlow::InternalName},
      {"type", &SNFlow::Type},
      {"status", &SNFlow::Status},
      {"description", &SNFlow::Description},
      {"run_as", &SNFlow::RunAs},
      {"active", &SNFlow::Active},
      {"flow_priority", &SNFlow::FlowPriority},
      {"access", &SNFlow::Access},
      {"label_cache", &SNFlow::LabelCache},
      {"latest_snapshot", &SNFlow::LatestSnapshot},
      {"master_snapshot", &SNFlow::MasterSnapshot},
      {"remote_trigger_id", &SNFlow::RemoteTriggerID},
      {"category", &SNFlow::Category},
      {"sys_scope", &SNFlow::SysScope},
      {"sys_package", &SNFlow::SysPackage},
      {"callable_by_client_api", &SNFlow::CallableByClientAPI},
      {"sc_callable", &SNFlow::SCCallable},
      {"copied_from", &SNFlow::CopiedFrom},
      {"copied_from_name", &SNFlow::CopiedFromName},
      {"sys_created_by", &SNFlow::SysCreatedBy},
      {"sys_created_on", &SNFlow::SysCreatedOn},
      {"sys_updated_by", &SNFlow::SysUpdatedBy},
      {"sys_updated_on", &SNFlow::SysUpdatedOn},
      {"run_with_roles", &SNFlow::RunWithRoles},
      {"attributes", &SNFlow::Attributes},
      {"sys_name", &SNFlow::SysName},
      {"sys_mod_count", &SNFlow::SysModCount},
  };
  return fields;
}

// Repeats many of the flow's columns, because a snapshot is a record of its own with its own
// values for them. Only here are parent_flow, master and version; the flow in turn has
// latest_snapshot, master_snapshot and the created and updated stamps, which this table leaves
// out.
const std::vector<FieldSpec<SNFlowSnapshot>>& SNFlowSnapshot::Fields() {
  static const std::vector<FieldSpec<SNFlowSnapshot>> fields = {
      {"sys_id", &SNFlowSnapshot::SysID},
      {"name", &SNFlowSnapshot::Name},
      {"internal_name", &SNFlowSnapshot::InternalName},
      {"type", &SNFlowSnapshot::Type},
      {"status", &SNFlowSnapshot::Status},
      {"parent_flow", &SNFlowSnapshot::ParentFlow},
      {"master", &SNFlowSnapshot::Master},
      {"version", &SNFlowSnapshot::Version},
      {"label_cache", &SNFlowSnapshot::LabelCache},
      {"description", &SNFlowSnapshot::Description},
      {"run_as", &SNFlowSnapshot::RunAs},
      {"active", &SNFlowSnapshot::Active},
      {"flow_priority", &SNFlowSnapshot::FlowPriority},
      {"access", &SNFlowSnapshot::Access},
      {"callable_by_client_api", &SNFlowSnapshot::CallableByClientAPI},
      {"sc_callable", &SNFlowSnapshot::SCCallable},
      {"run_with_roles", &SNFlowSnapshot::RunWithRoles},
      {"attributes", &SNFlowSnapshot::Attributes},
      {"category", &SNFlowSnapshot::Category},
      {"sys_scope", &SNFlowSnapshot::SysScope},
      {"sys_package", &SNFlowSnapshot::SysPackage},
  };
  return fields;
}

// A trigger has no order, ui_id or parent_ui_id here, unlike the three step types below, so code
// that arranges steps by those columns cannot treat a trigger as one more step. It also has no
// sys_updated_on or sys_mod_count.
const std::vector<FieldSpec<SNTriggerInstance>>& SNTriggerInstance::Fields() {
  static const std::vector<FieldSpec<SNTriggerInstance>> fields = {
      {"sys_id", &SNTriggerInstance::SysID},
      {"flow", &SNTriggerInstance::Flow},
      {"name", &SNTriggerInstance::Name},
      {"trigger_type", &SNTriggerInstance::TriggerType},
      {"trigger_definition", &SNTriggerInstance::TriggerDefinition},
      {"table", &SNTriggerInstance::Table},
      {"conditions", &SNTriggerInstance::Conditions},
      {"comment", &SNTriggerInstance::Comment},
      {"trigger_inputs", &SNTriggerInstance::TriggerInputs},
      {"trigger_outputs", &SNTriggerInstance::TriggerOutputs},
      {"sys_scope", &SNTriggerInstance::SysScope},
  };
  return fields;
}

// Shares flow, ui_id, order and parent_ui_id with the subflow and flow-logic steps, the columns
// that place a step. What the step runs is kept in two separate columns, action_type and
// action_type_parent, and its data likewise in action_inputs and values.
const std::vector<FieldSpec<SNActionInstance>>& SNActionInstance::Fields() {
  static const std::vector<FieldSpec<SNActionInstance>> fields = {
      {"sys_id", &SNActionInstance::SysID},
      {"flow", &SNActionInstance::Flow},
      {"name", &SNActionInstance::Name},
      {"ui_id", &SNActionInstance::UIID},
      {"order", &SNActionInstance::Order},
      {"action_type", &SNActionInstance::ActionType},
      {"action_type_parent", &SNActionInstance::ActionTypeParent},
      {"parent_ui_id", &SNActionInstance::ParentUIID},
      {"comment", &SNActionInstance::Comment},
      {"compiled_snapshot", &SNActionInstance::CompiledSnapshot},
      {"sys_scope", &SNActionInstance::SysScope},
      {"sys_class_name", &SNActionInstance::SysClassName},
      {"action_inputs", &SNActionInstance::ActionInputs},
      {"display_text", &SNActionInstance::DisplayText},
      {"attributes", &SNActionInstance::Attributes},
      {"values", &SNActionInstance::Values},
      {"sys_updated_on", &SNActionInstance::SysUpdatedOn},
      {"sys_mod_count", &SNActionInstance::SysModCount},
  };
  return fields;
}

// Three similar columns, inputs, subflow_instance_inputs and subflow_inputs, go to three members,
// so a value in one never overwrites another. Unlike the other two step types, this one has no
// values column. Note that flow is the flow the step belongs to, while subflow is a separate
// reference.
const std::vector<FieldSpec<SNSubFlowInstance>>& SNSubFlowInstance::Fields() {
  static const std::vector<FieldSpec<SNSubFlowInstance>> fields = {
      {"sys_id", &SNSubFlowInstance::SysID},
      {"flow", &SNSubFlowInstance::Flow},
      {"name", &SNSubFlowInstance::Name},
      {"subflow", &SNSubFlowInstance::Subflow},
      {"order", &SNSubFlowInstance::Order},
      {"parent_ui_id", &SNSubFlowInstance::ParentUIID},
      {"ui_id", &SNSubFlowInstance::UIID},
      {"comment", &SNSubFlowInstance::Comment},
      {"sys_scope", &SNSubFlowInstance::SysScope},
      {"inputs", &SNSubFlowInstance::Inputs},
      {"subflow_instance_inputs", &SNSubFlowInstance::SubflowInstanceInputs},
      {"attributes", &SNSubFlowInstance::Attributes},
      {"subflow_inputs", &SNSubFlowInstance::SubflowInputs},
      {"wait_for_completion", &SNSubFlowInstance::WaitForCompletion},
      {"sys_updated_on", &SNSubFlowInstance::SysUpdatedOn},
      {"sys_mod_count", &SNSubFlowInstance::SysModCount},
  };
  return fields;
}

// Near-twins are kept apart here as well: type and logic_type, definition and logic_definition,
// label and condition_label. Each pair has two members, so code reading one of them must choose,
// or fall back from one to the other itself. Besides parent_ui_id, this step type has connected_to
// and block, which the other two lack.
const std::vector<FieldSpec<SNFlowLogic>>& SNFlowLogic::Fields() {
  static const std::vector<FieldSpec<SNFlowLogic>> fields = {
      {"sys_id", &SNFlowLogic::SysID},
      {"flow", &SNFlowLogic::Flow},
      {"ui_id", &SNFlowLogic::UIID},
      {"order", &SNFlowLogic::Order},
      {"parent_ui_id", &SNFlowLogic::ParentUIID},
      {"name", &SNFlowLogic::Name},
      {"sys_class_name", &SNFlowLogic::SysClassName},
      {"internal_name", &SNFlowLogic::InternalName},
      {"comment", &SNFlowLogic::Comment},
      {"connected_to", &SNFlowLogic::ConnectedTo},
      {"sys_scope", &SNFlowLogic::SysScope},
      {"type", &SNFlowLogic::Type},
      {"logic_type", &SNFlowLogic::LogicType},
      {"condition_label", &SNFlowLogic::ConditionLabel},
      {"label", &SNFlowLogic::Label},
      {"attributes", &SNFlowLogic::Attributes},
      {"display_text", &SNFlowLogic::DisplayText},
      {"action_type", &SNFlowLogic::ActionType},
      {"description", &SNFlowLogic::Description},
      {"definition", &SNFlowLogic::Definition},
      {"logic_definition", &SNFlowLogic::LogicDefinition},
      {"block", &SNFlowLogic::Block},
      {"values", &SNFlowLogic::Values},
      {"sys_name", &SNFlowLogic::SysName},
      {"active", &SNFlowLogic::Active},
      {"sys_updated_on", &SNFlowLogic::SysUpdatedOn},
      {"sys_mod_count", &SNFlowLogic::SysModCount},
  };
  return fields;
}

// Describes a kind of flow logic and not a step, hence no flow, order or ui_id. ListNames is
// instantiated for this type and reads its Name member, so the name pair has to stay.
const std::vector<FieldSpec<SNFlowLogicDefinition>>& SNFlowLogicDefinition::Fields() {
  static const std::vector<FieldSpec<SNFlowLogicDefinition>> fields = {
      {"sys_id", &SNFlowLogicDefinition::SysID},
      {"name", &SNFlowLogicDefinition::Name},
      {"internal_name", &SNFlowLogicDefinition::InternalName},
      {"sys_name", &SNFlowLogicDefinition::SysName},
      {"description", &SNFlowLogicDefinition::Description},
      {"type", &SNFlowLogicDefinition::Type},
      {"category", &SNFlowLogicDefinition::Category},
      {"active", &SNFlowLogicDefinition::Active},
      {"sys_scope", &SNFlowLogicDefinition::SysScope},
      {"sys_class_name", &SNFlowLogicDefinition::SysClassName},
  };
  return fields;
}

// Also read by ListNames through its Name member. Like SNFlow, it has label_cache, latest_snapshot
// and master_snapshot, but each record type declares its own members, so a change to the flow's
// table does not carry over to this one.
const std::vector<FieldSpec<SNActionTypeDefinition>>& SNActionTypeDefinition::Fields() {
  static const std::vector<FieldSpec<SNActionTypeDefinition>> fields = {
      {"sys_id", &SNActionTypeDefinition::SysID},
      {"name", &SNActionTypeDefinition::Name},
      {"internal_name", &SNActionTypeDefinition::InternalName},
      {"sys_name", &SNActionTypeDefinition::SysName},
      {"state", &SNActionTypeDefinition::State},
      {"active", &SNActionTypeDefinition::Active},
      {"system_level", &SNActionTypeDefinition::SystemLevel},
      {"access", &SNActionTypeDefinition::Access},
      {"description", &SNActionTypeDefinition::Description},
      {"label_cache", &SNActionTypeDefinition::LabelCache},
      {"category", &SNActionTypeDefinition::Category},
      {"type", &SNActionTypeDefinition::Type},
      {"ih_action", &SNActionTypeDefinition::IHAction},
      {"callable_by_client_api", &SNActionTypeDefinition::CallableByClientAPI},
      {"pre_compiled", &SNActionTypeDefinition::PreCompiled},
      {"compiler_build", &SNActionTypeDefinition::CompilerBuild},
      {"latest_snapshot", &SNActionTypeDefinition::LatestSnapshot},
      {"master_snapshot", &SNActionTypeDefinition::MasterSnapshot},
      {"sys_scope", &SNActionTypeDefinition::SysScope},
      {"sys_package", &SNActionTypeDefinition::SysPackage},
      {"sys_policy", &SNActionTypeDefinition::SysPolicy},
  };
  return fields;
}

// Ten of these columns recur in SNActionOutput. The three that do not are default_value, mandatory
// and max_length.
const std::vector<FieldSpec<SNActionInput>>& SNActionInput::Fields() {
  static const std::vector<FieldSpec<SNActionInput>> fields = {
      {"sys_id", &SNActionInput::SysID},
      {"model_id", &SNActionInput::ModelID},
      {"model_table", &SNActionInput::ModelTable},
      {"element", &SNActionInput::Element},
      {"name", &SNActionInput::Name},
      {"label", &SNActionInput::Label},
      {"internal_type", &SNActionInput::InternalType},
      {"reference", &SNActionInput::Reference},
      {"default_value", &SNActionInput::DefaultValue},
      {"mandatory", &SNActionInput::Mandatory},
      {"order", &SNActionInput::Order},
      {"max_length", &SNActionInput::MaxLength},
      {"attributes", &SNActionInput::Attributes},
  };
  return fields;
}

// Has internal_link in place of the three columns that only inputs carry. The two tables are
// written out separately, so a column meant for both must be added to each.
const std::vector<FieldSpec<SNActionOutput>>& SNActionOutput::Fields() {
  static const std::vector<FieldSpec<SNActionOutput>> fields = {
      {"sys_id", &SNActionOutput::SysID},
      {"model_id", &SNActionOutput::ModelID},
      {"model_table", &SNActionOutput::ModelTable},
      {"element", &SNActionOutput::Element},
      {"name", &SNActionOutput::Name},
      {"label", &SNActionOutput::Label},
      {"internal_type", &SNActionOutput::InternalType},
      {"reference", &SNActionOutput::Reference},
      {"order", &SNActionOutput::Order},
      {"internal_link", &SNActionOutput::InternalLink},
      {"attributes", &SNActionOutput::Attributes},
  };
  return fields;
}

namespace {

// The columns of SNFlowVariableColumns, for any of the three record types.
template <class T>
std::vector<FieldSpec<T>> variableColumns() {
  // A pointer to a member that T inherits converts to a pointer to a member of T, so this compiles
  // whether T declares the columns itself or takes them from a base. A column added here reaches
  // flow inputs, outputs and variables alike, and all three types must then have the member.
  return {
      {"sys_id", &T::SysID},
      {"model_id", &T::ModelID},
      {"model_table", &T::ModelTable},
      {"element", &T::Element},
      {"name", &T::Name},
      {"label", &T::Label},
      {"column_label", &T::ColumnLabel},
      {"internal_type", &T::InternalType},
      {"mandatory", &T::Mandatory},
      {"order", &T::Order},
      {"max_length", &T::MaxLength},
      {"reference", &T::Reference},
      {"reference_qual_condition", &T::ReferenceQualCond},
      {"choice", &T::Choice},
      {"choice_table", &T::ChoiceTable},
      {"dependent", &T::Dependent},
      {"dependent_on_field", &T::DependentOnField},
      {"default_value", &T::DefaultValue},
      {"use_dynamic_default", &T::UseDynamicDefault},
      {"dynamic_default_value", &T::DynamicDefaultVal},
      {"array", &T::Array},
      {"comments", &T::Comments},
      {"help", &T::Help},
      {"hint", &T::Hint},
      {"attributes", &T::Attributes},
      {"virtual_type", &T::VirtualType},
      {"active", &T::Active},
      {"read_only", &T::ReadOnly},
  };
}

}  // namespace

// The vector returned by variableColumns initializes the static once; later calls only hand out
// the reference.
const std::vector<FieldSpec<SNFlowInput>>& SNFlowInput::Fields() {
  static const std::vector<FieldSpec<SNFlowInput>> fields = variableColumns<SNFlowInput>();
  return fields;
}

// Holds the same columns as SNFlowInput, in a separate table, because a pointer to a member is
// typed by its record.
const std::vector<FieldSpec<SNFlowVariable>>& SNFlowVariable::Fields() {
  static const std::vector<FieldSpec<SNFlowVariable>> fields = variableColumns<SNFlowVariable>();
  return fields;
}

const std::vector<FieldSpec<SNFlowOutput>>& SNFlowOutput::Fields() {
  // The lambda runs once, during initialization, so the extra column is appended a single time and
  // the finished table can be const. Outputs end up with 29 columns: the 28 shared ones and
  // internal_link. Appending outside the initializer would add the pair again on each call.
  static const std::vector<FieldSpec<SNFlowOutput>> fields = [] {
    auto f = variableColumns<SNFlowOutput>();
    f.push_back({"internal_link", &SNFlowOutput::InternalLink});
    return f;
  }();
  return fields;
}

// Just the columns the scope lookup in flow_list.cpp needs: it compares scope and name with the
// wanted text and returns sys_id. Dropping any of the three would break finding a scope by name.
const std::vector<FieldSpec<SNScope>>& SNScope::Fields() {
  static const std::vector<FieldSpec<SNScope>> fields = {
      {"sys_id", &SNScope::SysID},
      {"scope", &SNScope::Scope},
      {"name", &SNScope::Name},
  };
  return fields;
}

}  // namespace sn
