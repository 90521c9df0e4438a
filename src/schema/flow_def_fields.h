#pragma once

// Every member of each record of a flow definition, named by its document key
// and given in declaration order, for code that treats the members alike
// (repairing their text, say): a member added to a record is added here, and
// each such reader meets it. Where a record is read (`pos`) is not a member.

#include <concepts>
#include <type_traits>

#include "schema/flow_def.h"

namespace schema {

// `R` is `Record`, const or not.
template <class R, class Record>
concept RecordOf = std::same_as<std::remove_const_t<R>, Record>;

template <RecordOf<TriggerDef> R, class F>
void VisitFields(R& r, F&& f) {
  f("type", r.Type);
  f("table", r.Table);
  f("conditions", r.Conditions);
  f("comment", r.Comment);
}

template <RecordOf<VariableDef> R, class F>
void VisitFields(R& r, F&& f) {
  f("name", r.Name);
  f("label", r.Label);
  f("type", r.Type);
  f("mandatory", r.Mandatory);
  f("default", r.Default);
  f("reference", r.Reference);
  f("max_length", r.MaxLength);
  f("array", r.Array);
  f("help", r.Help);
  f("hint", r.Hint);
}

// A stage's step reference is one scalar: its order number, or its id.
template <RecordOf<StepRef> R, class F>
void VisitFields(R& r, F&& f) {
  f("", r.Index);
  f("", r.ID);
}

template <RecordOf<StageDef> R, class F>
void VisitFields(R& r, F&& f) {
  f("label", r.Label);
  f("value", r.Value);
  f("steps", r.Steps);
  f("always_show", r.AlwaysShow);
}

template <RecordOf<InputForms> R, class F>
void VisitFields(R& r, F&& f) {
  f("display", r.Display);
  f("value", r.Value);
  f("script", r.Script);
  f("date_type", r.DateType);
  f("duration", r.Duration);
  f("duration_type", r.DurationType);
  f("schedule", r.Schedule);
}

// A plain text and a field map have no key of their own; the rarer forms
// are visited as one member (InputForms above).
template <RecordOf<InputValue> R, class F>
void VisitFields(R& r, F&& f) {
  f("", r.String);
  f("", r.Forms);
  f("", r.FieldMap);
  f("", r.IsComplex);
}

template <RecordOf<ElseIfDef> R, class F>
void VisitFields(R& r, F&& f) {
  f("condition", r.Condition);
  f("inputs", r.Inputs);
  f("then", r.Then);
}

template <RecordOf<StepDef> R, class F>
void VisitFields(R& r, F&& f) {
  f("id", r.ID);
  f("uuid", r.UUID);
  f("comment", r.Comment);
  // The type key's name is the type's own (schema/step_type.h).
  f("", r.Type);
  f("", r.OtherTypeKeys);
  f("", r.TypeText);
  f("name", r.Name);
  f("inputs", r.Inputs);
  f("then", r.Then);
  f("else_if", r.ElseIfs);
  f("else", r.Else);
  f("do", r.Do);
  f("catch", r.Catch);
  f("branches", r.Branches);
}

template <RecordOf<StepMeta> R, class F>
void VisitFields(R& r, F&& f) {
  f("sys_id", r.SysID);
  f("type", r.Type);
  f("updated_on", r.UpdatedOn);
  f("mod_count", r.ModCount);
  f("updated_by", r.UpdatedBy);
}

template <RecordOf<RecordStamp> R, class F>
void VisitFields(R& r, F&& f) {
  f("updated_on", r.UpdatedOn);
  f("mod_count", r.ModCount);
  f("updated_by", r.UpdatedBy);
}

template <RecordOf<ContainerMeta> R, class F>
void VisitFields(R& r, F&& f) {
  f("kind", r.Kind);
  f("uiid", r.UIID);
  f("sys_id", r.SysID);
  f("connected_to", r.ConnectedTo);
  f("parent_uiid", r.ParentUIID);
}

template <RecordOf<FlowMeta> R, class F>
void VisitFields(R& r, F&& f) {
  f("updated_on", r.UpdatedOn);
  f("updated_by", r.UpdatedBy);
  f("mod_count", r.ModCount);
  f("trigger_sys_id", r.TriggerSysID);
  f("top_level_try_uiid", r.TopLevelTryUIID);
  f("steps", r.Steps);
  f("containers", r.Containers);
  f("inputs", r.Inputs);
  f("outputs", r.Outputs);
  f("variables", r.Variables);
  f("stages", r.Stages);
  f("records", r.Records);
}

template <RecordOf<FlowDef> R, class F>
void VisitFields(R& r, F&& f) {
  f("schema", r.Schema);
  f("sys_id", r.SysID);
  f("name", r.Name);
  f("type", r.Type);
  f("status", r.Status);
  f("description", r.Description);
  f("run_as", r.RunAs);
  f("access", r.Access);
  f("priority", r.Priority);
  f("active", r.Active);
  f("scope", r.Scope);
  f("trigger", r.Trigger);
  f("inputs", r.Inputs);
  f("outputs", r.Outputs);
  f("variables", r.Variables);
  f("stages", r.Stages);
  f("steps", r.Steps);
  f("_metadata", r.Metadata);
}

}  // namespace schema
