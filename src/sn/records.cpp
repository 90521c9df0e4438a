#include "sn/records.h"

namespace sn {

const std::vector<FieldSpec<SNFlow>>& SNFlow::Fields() {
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
  };
  return fields;
}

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
  };
  return fields;
}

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
  };
  return fields;
}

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
  };
  return fields;
}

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

const std::vector<FieldSpec<SNFlowInput>>& SNFlowInput::Fields() {
  static const std::vector<FieldSpec<SNFlowInput>> fields = {
      {"sys_id", &SNFlowInput::SysID},
      {"model_id", &SNFlowInput::ModelID},
      {"model_table", &SNFlowInput::ModelTable},
      {"element", &SNFlowInput::Element},
      {"name", &SNFlowInput::Name},
      {"label", &SNFlowInput::Label},
      {"column_label", &SNFlowInput::ColumnLabel},
      {"internal_type", &SNFlowInput::InternalType},
      {"mandatory", &SNFlowInput::Mandatory},
      {"order", &SNFlowInput::Order},
      {"max_length", &SNFlowInput::MaxLength},
      {"reference", &SNFlowInput::Reference},
      {"reference_qual_condition", &SNFlowInput::ReferenceQualCond},
      {"choice", &SNFlowInput::Choice},
      {"choice_table", &SNFlowInput::ChoiceTable},
      {"dependent", &SNFlowInput::Dependent},
      {"dependent_on_field", &SNFlowInput::DependentOnField},
      {"default_value", &SNFlowInput::DefaultValue},
      {"use_dynamic_default", &SNFlowInput::UseDynamicDefault},
      {"dynamic_default_value", &SNFlowInput::DynamicDefaultVal},
      {"array", &SNFlowInput::Array},
      {"comments", &SNFlowInput::Comments},
      {"help", &SNFlowInput::Help},
      {"hint", &SNFlowInput::Hint},
      {"attributes", &SNFlowInput::Attributes},
      {"virtual_type", &SNFlowInput::VirtualType},
      {"active", &SNFlowInput::Active},
      {"read_only", &SNFlowInput::ReadOnly},
  };
  return fields;
}

const std::vector<FieldSpec<SNFlowVariable>>& SNFlowVariable::Fields() {
  static const std::vector<FieldSpec<SNFlowVariable>> fields = {
      {"sys_id", &SNFlowVariable::SysID},
      {"model_id", &SNFlowVariable::ModelID},
      {"model_table", &SNFlowVariable::ModelTable},
      {"element", &SNFlowVariable::Element},
      {"name", &SNFlowVariable::Name},
      {"label", &SNFlowVariable::Label},
      {"column_label", &SNFlowVariable::ColumnLabel},
      {"internal_type", &SNFlowVariable::InternalType},
      {"mandatory", &SNFlowVariable::Mandatory},
      {"order", &SNFlowVariable::Order},
      {"max_length", &SNFlowVariable::MaxLength},
      {"reference", &SNFlowVariable::Reference},
      {"reference_qual_condition", &SNFlowVariable::ReferenceQualCond},
      {"choice", &SNFlowVariable::Choice},
      {"choice_table", &SNFlowVariable::ChoiceTable},
      {"dependent", &SNFlowVariable::Dependent},
      {"dependent_on_field", &SNFlowVariable::DependentOnField},
      {"default_value", &SNFlowVariable::DefaultValue},
      {"use_dynamic_default", &SNFlowVariable::UseDynamicDefault},
      {"dynamic_default_value", &SNFlowVariable::DynamicDefaultVal},
      {"array", &SNFlowVariable::Array},
      {"comments", &SNFlowVariable::Comments},
      {"help", &SNFlowVariable::Help},
      {"hint", &SNFlowVariable::Hint},
      {"attributes", &SNFlowVariable::Attributes},
      {"virtual_type", &SNFlowVariable::VirtualType},
      {"active", &SNFlowVariable::Active},
      {"read_only", &SNFlowVariable::ReadOnly},
  };
  return fields;
}

const std::vector<FieldSpec<SNFlowOutput>>& SNFlowOutput::Fields() {
  static const std::vector<FieldSpec<SNFlowOutput>> fields = {
      {"sys_id", &SNFlowOutput::SysID},
      {"model_id", &SNFlowOutput::ModelID},
      {"model_table", &SNFlowOutput::ModelTable},
      {"element", &SNFlowOutput::Element},
      {"name", &SNFlowOutput::Name},
      {"label", &SNFlowOutput::Label},
      {"column_label", &SNFlowOutput::ColumnLabel},
      {"internal_type", &SNFlowOutput::InternalType},
      {"mandatory", &SNFlowOutput::Mandatory},
      {"order", &SNFlowOutput::Order},
      {"max_length", &SNFlowOutput::MaxLength},
      {"reference", &SNFlowOutput::Reference},
      {"reference_qual_condition", &SNFlowOutput::ReferenceQualCond},
      {"choice", &SNFlowOutput::Choice},
      {"choice_table", &SNFlowOutput::ChoiceTable},
      {"dependent", &SNFlowOutput::Dependent},
      {"dependent_on_field", &SNFlowOutput::DependentOnField},
      {"default_value", &SNFlowOutput::DefaultValue},
      {"use_dynamic_default", &SNFlowOutput::UseDynamicDefault},
      {"dynamic_default_value", &SNFlowOutput::DynamicDefaultVal},
      {"array", &SNFlowOutput::Array},
      {"comments", &SNFlowOutput::Comments},
      {"help", &SNFlowOutput::Help},
      {"hint", &SNFlowOutput::Hint},
      {"attributes", &SNFlowOutput::Attributes},
      {"virtual_type", &SNFlowOutput::VirtualType},
      {"active", &SNFlowOutput::Active},
      {"read_only", &SNFlowOutput::ReadOnly},
      {"internal_link", &SNFlowOutput::InternalLink},
  };
  return fields;
}

}  // namespace sn
