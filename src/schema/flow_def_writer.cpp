/*
 * Turns a FlowDef into YAML text. Write builds a tree of YNode values from the top down, and
 * EmitYaml renders it only once the tree is complete. The helpers keep no shared state: they read
 * their part of the definition and return a subtree, or add a key to the map they are given. Keys
 * go in by the order of the calls, so moving a line here moves the key in the tree. Nested blocks
 * come from step and steps calling each other.
 */
#include <algorithm>

#include "schema/flow_def.h"
#include "schema/natural_order.h"
#include "schema/yaml_emitter.h"

namespace schema {

namespace {

// Adds a text key, or leaves it out when the value is empty. Keys that must show even when empty
// bypass this default and call Add directly, as "name" does in Write.
void str(YNode& m, std::string_view key, const std::string& v, bool omitEmpty = true) {
  if (omitEmpty && v.empty()) return;
  m.Add(std::string(key), YNode::Str(v));
}

// Builds a map node whose keys are in natural order. The std::map iterates in byte order, which
// puts "step10" before "step2"; sorting with NaturalLess puts "step2" first. The sort works on
// pointers into `in`, so no entry is copied, and `in` must stay unchanged until the loop below
// ends. `convert` turns each value into its node.
template <class V, class F>
YNode naturalMap(const std::map<std::string, V>& in, F convert) {
  std::vector<const std::pair<const std::string, V>*> entries;
  for (const auto& e : in) entries.push_back(&e);
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto* a, const auto* b) { return NaturalLess(a->first, b->first); });
  YNode m = YNode::Map();
  for (const auto* e : entries) m.Add(e->first, convert(e->second));
  return m;
}

YNode stringMap(const std::map<std::string, std::string>& in) {
  return naturalMap(in, [](const std::string& v) { return YNode::Str(v); });
}

// Picks one form for an input value, and the first match wins: a field map, then a script, then
// display with value, then a date, then the plain string. With IsComplex set and both Script and
// Display filled, only "script" is written. The three middle forms need IsComplex; without it
// their fields are ignored and String is written. A complex value whose forms are all empty also
// falls through to String.
YNode inputValue(const InputValue& v) {
  if (!v.FieldMap.empty()) return stringMap(v.FieldMap);
  const InputForms& f = v.Forms.get();
  if (v.IsComplex && !f.Script.empty()) return YNode::Map().Add("script", YNode::Str(f.Script));
  if (v.IsComplex && (!f.Display.empty() || !f.Value.empty())) {
    YNode m = YNode::Map();
    str(m, "display", f.Display);
    str(m, "value", f.Value);
    return m;
  }
  if (v.IsComplex && !f.DateType.empty()) {
    YNode m = YNode::Map();
    m.Add("date_type", YNode::Str(f.DateType));
    // A duration of 0 counts as not set, so the key is left out.
    if (f.Duration != 0) m.Add("duration", YNode::Int(f.Duration));
    str(m, "duration_type", f.DurationType);
    str(m, "schedule", f.Schedule);
    return m;
  }
  return YNode::Str(v.String);
}

YNode inputs(const std::map<std::string, InputValue>& in) { return naturalMap(in, inputValue); }

// Declared ahead because step and steps call each other to write nested blocks.
YNode steps(const std::vector<StepDef>& list);

// Writes one step and, through steps, everything nested in it, so the recursion goes as deep as
// the blocks do. Empty blocks get no key.
YNode step(const StepDef& s) {
  YNode m = YNode::Map();
  str(m, "id", s.ID);
  str(m, "uuid", s.UUID);
  str(m, "comment", s.Comment);
  // The key itself varies from step to step: TypeName() gives the key and TypeText the value.
  str(m, s.TypeName(), s.TypeText);
  str(m, "name", s.Name);
  if (!s.Inputs.empty()) m.Add("inputs", inputs(s.Inputs));
  if (!s.Then.empty()) m.Add("then", steps(s.Then));
  if (!s.ElseIfs.empty()) {
    YNode list = YNode::Seq();
    for (const auto& e : s.ElseIfs) {
      YNode em = YNode::Map();
      // Both "condition" and "then" are written even when empty, so each entry of the list has the
      // two keys.
      em.Add("condition", YNode::Str(e.Condition));
      if (!e.Inputs.empty()) em.Add("inputs", inputs(e.Inputs));
      em.Add("then", steps(e.Then));
      list.seq.push_back(std::move(em));
    }
    m.Add("else_if", std::move(list));
  }
  if (!s.Else.empty()) m.Add("else", steps(s.Else));
  if (!s.Do.empty()) m.Add("do", steps(s.Do));
  if (!s.Catch.empty()) m.Add("catch", steps(s.Catch));
  if (!s.Branches.empty()) {
    YNode list = YNode::Seq();
    // Each branch becomes a sequence of its own inside the list. An empty branch stays as an empty
    // sequence, so the branches after it keep their positions.
    for (const auto& b : s.Branches) list.seq.push_back(steps(b));
    m.Add("branches", std::move(list));
  }
  return m;
}

YNode steps(const std::vector<StepDef>& list) {
  YNode seq = YNode::Seq();
  for (const auto& s : list) seq.seq.push_back(step(s));
  return seq;
}

YNode variables(const std::vector<VariableDef>& vars) {
  YNode seq = YNode::Seq();
  for (const auto& v : vars) {
    YNode m = YNode::Map();
    m.Add("name", YNode::Str(v.Name));
    str(m, "label", v.Label);
    str(m, "type", v.Type);
    // Flags are written only when true and the length only when not 0, so a missing key stands for
    // false or 0.
    if (v.Mandatory) m.Add("mandatory", YNode::Bool(true));
    str(m, "default", v.Default);
    str(m, "reference", v.Reference);
    if (v.MaxLength != 0) m.Add("max_length", YNode::Int(v.MaxLength));
    if (v.Array) m.Add("array", YNode::Bool(true));
    str(m, "help", v.Help);
    str(m, "hint", v.Hint);
    seq.seq.push_back(std::move(m));
  }
  return seq;
}

YNode metadata(const FlowMeta& meta) {
  YNode m = YNode::Map();
  str(m, "updated_on", meta.UpdatedOn);
  str(m, "updated_by", meta.UpdatedBy);
  str(m, "mod_count", meta.ModCount);
  str(m, "trigger_sys_id", meta.TriggerSysID);
  str(m, "top_level_try_uiid", meta.TopLevelTryUIID);
  if (!meta.Steps.empty()) {
    m.Add("steps", naturalMap(meta.Steps, [](const StepMeta& s) {
            YNode sm = YNode::Map().Add("sys_id", YNode::Str(s.SysID)).Add("type", YNode::Str(s.Type));
            str(sm, "updated_on", s.UpdatedOn);
            str(sm, "mod_count", s.ModCount);
            str(sm, "updated_by", s.UpdatedBy);
            return sm;
          }));
  }
  if (!meta.Containers.empty()) {
    m.Add("containers", naturalMap(meta.Containers, [](const ContainerMeta& c) {
            YNode cm = YNode::Map();
            cm.Add("kind", YNode::Str(c.Kind));
            cm.Add("uiid", YNode::Str(c.UIID));
            str(cm, "sys_id", c.SysID);
            str(cm, "connected_to", c.ConnectedTo);
            str(cm, "parent_uiid", c.ParentUIID);
            return cm;
          }));
  }
  if (!meta.Inputs.empty()) m.Add("inputs", stringMap(meta.Inputs));
  if (!meta.Outputs.empty()) m.Add("outputs", stringMap(meta.Outputs));
  if (!meta.Variables.empty()) m.Add("variables", stringMap(meta.Variables));
  if (!meta.Stages.empty()) m.Add("stages", stringMap(meta.Stages));
  if (!meta.Records.empty()) {
    m.Add("records", naturalMap(meta.Records, [](const RecordStamp& r) {
            YNode rm = YNode::Map();
            str(rm, "updated_on", r.UpdatedOn);
            str(rm, "mod_count", r.ModCount);
            str(rm, "updated_by", r.UpdatedBy);
            return rm;
          }));
  }
  return m;
}

}  // namespace

std::string Write(const FlowDef& d) {
  YNode root = YNode::Map();
  str(root, "schema", d.Schema);
  str(root, "sys_id", d.SysID);
  root.Add("name", YNode::Str(d.Name));
  str(root, "type", d.Type);
  str(root, "status", d.Status);
  str(root, "description", d.Description);
  str(root, "run_as", d.RunAs);
  str(root, "access", d.Access);
  str(root, "priority", d.Priority);
  // Active can be unset, which differs from false: unset leaves the key out, while false is
  // written as false.
  if (d.Active) root.Add("active", YNode::Bool(*d.Active));
  str(root, "scope", d.Scope);
  if (d.Trigger) {
    YNode t = YNode::Map();
    t.Add("type", YNode::Str(d.Trigger->Type));
    str(t, "table", d.Trigger->Table);
    str(t, "conditions", d.Trigger->Conditions);
    str(t, "comment", d.Trigger->Comment);
    root.Add("trigger", std::move(t));
  }
  if (!d.Inputs.empty()) root.Add("inputs", variables(d.Inputs));
  if (!d.Outputs.empty()) root.Add("outputs", variables(d.Outputs));
  if (!d.Variables.empty()) root.Add("variables", variables(d.Variables));
  if (!d.Stages.empty()) {
    YNode list = YNode::Seq();
    for (const auto& st : d.Stages) {
      YNode m = YNode::Map();
      m.Add("label", YNode::Str(st.Label));
      m.Add("value", YNode::Str(st.Value));
      if (!st.Steps.empty()) {
        YNode refs = YNode::Seq();
        // A stage refers to a step by its ID as text, or by its Index as an integer when the ID is
        // empty.
        for (const auto& r : st.Steps) refs.seq.push_back(r.ID.empty() ? YNode::Int(r.Index) : YNode::Str(r.ID));
        m.Add("steps", std::move(refs));
      }
      if (st.AlwaysShow) m.Add("always_show", YNode::Bool(*st.AlwaysShow));
      list.seq.push_back(std::move(m));
    }
    root.Add("stages", std::move(list));
  }
  // Added without a check for empty, so a flow with no steps still has a "steps" key.
  root.Add("steps", steps(d.Steps));
  if (d.Metadata) root.Add("_metadata", metadata(*d.Metadata));
  return EmitYaml(root);
}

}  // namespace schema
