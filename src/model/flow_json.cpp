/*
 * Writes a built flow as JSON in a fixed member order, to a string or a stream, and converts step
 * kinds to and from JSON strings. writeFlow starts at the root and hands nested records to a
 * writer function of their own, with writeStep reaching itself again for child steps. Each
 * record's object is opened and closed by an ObjectWriter, so that object's lifetime is the extent
 * of the record in the output. Everything goes through one shared JsonWriter, which makes the
 * order of calls the order of the text.
 */
#include "model/flow_json.h"
#include "model/flow_json_detail.h"

#include "util/json_read.h"
#include "util/json_writer.h"

namespace model {

namespace {

// Writes members in order; the optional ones only when not empty.
class ObjectWriter {
 public:
  // Opening the object here and closing it in the destructor ties the braces to a scope. Anything
  // written to the same JsonWriter while this object lives lands inside the JSON object.
  explicit ObjectWriter(util::JsonWriter& w) : w_(w) { w_.BeginObject(); }
  ~ObjectWriter() { w_.EndObject(); }

  // With omitEmpty off, an empty string is still written as "", so a reader can rely on the key
  // being there.
  void Str(const char* key, const std::string& v, bool omitEmpty) {
    if (omitEmpty && v.empty()) return;
    w_.Key(key);
    w_.String(v);
  }
  // Zero counts as empty, so a member for which 0 is a real value has to be written with omitEmpty
  // off, as the orders of inputs, stages and variables are.
  void Int(const char* key, int64_t v, bool omitEmpty) {
    if (omitEmpty && v == 0) return;
    w_.Key(key);
    w_.Int(v);
  }
  void Num(const char* key, double v, bool omitEmpty) {
    if (omitEmpty && v == 0) return;
    w_.Key(key);
    w_.Double(v);
  }
  void Bool(const char* key, bool v, bool omitEmpty) {
    if (omitEmpty && !v) return;
    w_.Key(key);
    w_.Bool(v);
  }
  // An empty map leaves out the key too; there is no way to ask for an empty object.
  void Map(const char* key, const StringMap& m) {
    if (m.empty()) return;
    w_.Key(key);
    w_.BeginObject();
    for (const auto& [k, v] : m) {  // std::map: ascending byte order
      w_.Key(k);
      w_.String(v);
    }
    w_.EndObject();
  }
  // Only the outer map is tested for emptiness: a key without names is still written, with an
  // empty array.
  void UsedBy(const char* key, const UsedByMap& m) {
    if (m.empty()) return;
    w_.Key(key);
    w_.BeginObject();
    for (const auto& [k, names] : m) {
      w_.Key(k);
      w_.BeginArray();
      for (const auto& n : names) w_.String(n);
      w_.EndArray();
    }
    w_.EndObject();
  }
  // Hands writeItem the JsonWriter and not this object, because an item either opens an object of
  // its own or is a bare value. An empty list leaves out the key as well.
  template <class T, class F>
  void List(const char* key, const std::vector<T>& items, F writeItem) {
    if (items.empty()) return;
    w_.Key(key);
    w_.BeginArray();
    for (const auto& item : items) writeItem(w_, item);
    w_.EndArray();
  }
  // Writes a key alone, for a nested object. The caller must write exactly one value straight
  // after it, before the next member.
  void Key(const char* key) { w_.Key(key); }

 private:
  util::JsonWriter& w_;
};

// Names for the omitEmpty argument, so that a call shows whether its member is optional or
// guaranteed.
constexpr bool kOmit = true;
constexpr bool kAlways = false;

// A choice with the label "A" and nothing else still gives two members, label "A" and value "",
// while its order of 0 is dropped.
void writeChoice(util::JsonWriter& w, const Choice& c) {
  ObjectWriter o(w);
  o.Str("label", c.Label, kAlways);
  o.Str("value", c.Value, kAlways);
  o.Num("order", c.Order, kOmit);
  o.Str("image", c.Image, kOmit);
  o.Bool("missing", c.Missing, kOmit);
  o.Bool("is_ref", c.IsRef, kOmit);
  o.Bool("selected", c.Selected, kOmit);
  o.Str("raw_label", c.RawLabel, kOmit);
  o.Map("parameters", c.Parameters);
}

// No member is guaranteed here, so a child with only empty strings becomes an empty object.
void writeArrayChild(util::JsonWriter& w, const ArrayChildMeta& a) {
  ObjectWriter o(w);
  o.Str("label", a.Label, kOmit);
  o.Str("name", a.Name, kOmit);
  o.Str("type", a.Type, kOmit);
  o.Str("type_label", a.TypeLabel, kOmit);
  o.Str("uiid", a.UIID, kOmit);
}

void writePill(util::JsonWriter& w, const DataPill& p) {
  ObjectWriter o(w);
  o.Str("name", p.Name, kAlways);
  o.Str("label", p.Label, kAlways);
  o.Str("type", p.Type, kAlways);
  o.Str("base_type", p.BaseType, kOmit);
  o.Str("reference", p.Reference, kOmit);
  o.Str("ref_display", p.RefDisplay, kOmit);
  o.Str("parent_table", p.ParentTable, kOmit);
  o.Str("column_name", p.ColumnName, kOmit);
  o.List("choices", p.Choices, writeChoice);
  o.UsedBy("used_by", p.UsedBy);
  o.Bool("is_error_output", p.IsErrorOutput, kOmit);
  o.Bool("visible_in_ui", p.VisibleInUI, kOmit);
  o.Bool("is_dynamic", p.IsDynamic, kOmit);
  o.Str("catalog_type", p.CatalogType, kOmit);
  o.Str("catalog_label", p.CatalogLabel, kOmit);
  // The presence of the child decides whether the key is written, not its content. It is written
  // while `o` is still open, which places it inside the pill.
  if (p.ArrayChild) {
    o.Key("array_child");
    writeArrayChild(w, *p.ArrayChild);
  }
  o.Map("attributes", p.Attributes);
}

void writeActionMeta(util::JsonWriter& w, const ActionTypeMeta& m) {
  ObjectWriter o(w);
  o.Str("sys_id", m.SysID, kAlways);
  o.Str("name", m.Name, kAlways);
  o.Str("internal_name", m.InternalName, kOmit);
  o.Str("description", m.Description, kOmit);
  o.Str("category", m.Category, kOmit);
  o.Str("type_code", m.TypeCode, kOmit);
  o.Str("access", m.Access, kOmit);
  o.Bool("system_level", m.SystemLevel, kOmit);
  o.Bool("ih_action", m.IHAction, kOmit);
  o.Str("state", m.State, kOmit);
  // Left out when false, whereas the flow's own active flag is written either way.
  o.Bool("active", m.Active, kOmit);
  o.Str("scope", m.Scope, kOmit);
  o.Str("package", m.Package, kOmit);
}

void writeDotWalk(util::JsonWriter& w, const RecordDotWalk& d) {
  ObjectWriter o(w);
  o.Str("output_name", d.OutputName, kAlways);
  o.Str("field_name", d.FieldName, kAlways);
  o.Str("label", d.Label, kOmit);
  o.Str("type", d.Type, kOmit);
  o.Str("reference", d.Reference, kOmit);
  o.Str("ref_display", d.RefDisplay, kOmit);
  o.Str("parent_table", d.ParentTable, kOmit);
  o.Str("column_name", d.ColumnName, kOmit);
}

void writeValue(util::JsonWriter& w, const StepValue& v) {
  ObjectWriter o(w);
  o.Str("name", v.Name, kAlways);
  o.Str("label", v.Label, kOmit);
  o.Str("value", v.Value, kOmit);
  o.Str("display_value", v.DisplayValue, kOmit);
  o.Str("type", v.Type, kOmit);
  o.Bool("mandatory", v.Mandatory, kOmit);
  o.Bool("script_active", v.ScriptActive, kOmit);
  o.Str("script", v.Script, kOmit);
  o.Str("category", v.Category, kOmit);
}

// Takes the name from the output and the rest from the pill it points to. The pointer is not
// checked, so it must be set and the flow's pill list must still be in place.
void writeOutput(util::JsonWriter& w, const StepOutput& s) {
  const DataPill& p = *s.Pill;
  ObjectWriter o(w);
  o.Str("name", s.Name, kAlways);
  o.Str("label", p.Label, kOmit);
  o.Str("type", p.Type, kOmit);
  o.Str("base_type", p.BaseType, kOmit);
  o.Str("reference", p.Reference, kOmit);
  o.Str("ref_display", p.RefDisplay, kOmit);
  o.List("choices", p.Choices, writeChoice);
  o.UsedBy("used_by", p.UsedBy);
  o.Map("attributes", p.Attributes);
}

void writeInput(util::JsonWriter& w, const StepInput& i) {
  ObjectWriter o(w);
  o.Str("name", i.Name, kAlways);
  o.Str("label", i.Label, kOmit);
  o.Str("type", i.Type, kOmit);
  o.Str("type_label", i.TypeLabel, kOmit);
  o.Str("value", i.Value, kOmit);
  o.Str("value_type", i.ValueType, kOmit);
  o.Str("reference", i.Reference, kOmit);
  o.Str("ref_display", i.RefDisplay, kOmit);
  o.Bool("mandatory", i.Mandatory, kOmit);
  o.Str("default_value", i.DefaultValue, kOmit);
  // Written even at 0, so each input shows its place in the sorted list.
  o.Int("order", i.Order, kAlways);
}

// Takes the shared pointer because List passes a vector's elements as they are; it must not be
// null. The step's UpdatedOn and ModCount have no member in the output.
void writeStep(util::JsonWriter& w, const StepPtr& sp) {
  const Step& s = *sp;
  ObjectWriter o(w);
  o.Str("sys_id", s.SysID, kAlways);
  o.Str("order", s.Order, kAlways);
  o.Int("order_num", s.OrderNum, kAlways);
  o.Str("uiid", s.UIID, kAlways);
  o.Str("name", s.Name, kAlways);
  o.Str("action_type_sid", s.ActionTypeSID, kOmit);
  o.Str("action_type_parent", s.ActionTypeParent, kOmit);
  o.Str("comment", s.Comment, kOmit);
  o.Str("kind", String(s.Kind), kAlways);
  // Goes depth first: the children are complete, with their own descendants, before the parent's
  // remaining members follow. The recursion is as deep as the steps are nested.
  o.List("children", s.Children, writeStep);
  o.Str("subflow_name", s.SubflowName, kOmit);
  o.Str("subflow_sys_id", s.SubflowSysID, kOmit);
  o.Str("compiled_snapshot", s.CompiledSnapshot, kOmit);
  o.Str("scope", s.Scope, kOmit);
  o.List("inputs", s.Inputs, writeInput);
  o.List("outputs", s.Outputs, writeOutput);
  o.List("record_dot_walks", s.RecordDotWalks, writeDotWalk);
  o.List("values", s.Values, writeValue);
  o.Bool("has_error_handler", s.HasErrorHandler, kOmit);
  o.Bool("is_synthetic", s.IsSynthetic, kOmit);
  o.Str("connected_to", s.ConnectedTo, kOmit);
  // Without metadata the key is absent rather than null.
  if (s.ActionMeta) {
    o.Key("action_meta");
    writeActionMeta(w, *s.ActionMeta);
  }
}

void writeStage(util::JsonWriter& w, const FlowStage& s) {
  ObjectWriter o(w);
  o.Str("sys_id", s.SysID, kAlways);
  o.Str("label", s.Label, kAlways);
  o.Str("value", s.Value, kAlways);
  o.Int("order", s.Order, kAlways);
  // The indexes are bare integers, so the lambda writes each value without opening an object.
  o.List("component_indexes", s.ComponentIndexes, [](util::JsonWriter& w2, int64_t i) { w2.Int(i); });
  o.Bool("always_show", s.AlwaysShow, kAlways);
}

// Serves flow inputs, outputs and variables alike. Since internal_link is filled for outputs only,
// omitting it when empty keeps it out of the other two.
void writeVariable(util::JsonWriter& w, const Variable& v) {
  ObjectWriter o(w);
  o.Str("sys_id", v.SysID, kAlways);
  o.Str("name", v.Name, kAlways);
  o.Str("element", v.Element, kAlways);
  o.Str("label", v.Label, kOmit);
  o.Str("type", v.Type, kAlways);
  o.Str("type_label", v.TypeLabel, kOmit);
  o.Bool("mandatory", v.Mandatory, kOmit);
  o.Bool("read_only", v.ReadOnly, kOmit);
  o.Str("reference", v.Reference, kOmit);
  o.Str("ref_display", v.RefDisplay, kOmit);
  o.Str("ref_qual_cond", v.RefQualCond, kOmit);
  o.Str("default_value", v.DefaultValue, kOmit);
  o.Int("order", v.Order, kAlways);
  o.Bool("is_array", v.IsArray, kOmit);
  // A length of 0 is dropped, while the order above is kept at 0.
  o.Int("max_length", v.MaxLength, kOmit);
  o.Str("choice", v.Choice, kOmit);
  o.Str("choice_table", v.ChoiceTable, kOmit);
  o.Str("dependent", v.Dependent, kOmit);
  o.Str("dependent_on", v.DependentOn, kOmit);
  o.Str("help", v.Help, kOmit);
  o.Str("hint", v.Hint, kOmit);
  o.Str("comments", v.Comments, kOmit);
  o.Str("virtual_type", v.VirtualType, kOmit);
  o.Map("attributes", v.Attributes);
  o.Str("internal_link", v.InternalLink, kOmit);
}

void writeTriggerField(util::JsonWriter& w, const TriggerField& f) {
  ObjectWriter o(w);
  o.Str("path", f.Path, kAlways);
  o.Str("label", f.Label, kAlways);
  o.Str("type", f.Type, kAlways);
  o.Str("base_type", f.BaseType, kOmit);
  o.Str("reference", f.Reference, kOmit);
  o.Str("ref_display", f.RefDisplay, kOmit);
  o.Str("parent_table", f.ParentTable, kOmit);
  o.Str("column_name", f.ColumnName, kOmit);
  o.Str("catalog_type", f.CatalogType, kOmit);
  o.Str("catalog_label", f.CatalogLabel, kOmit);
}

void writeTrigger(util::JsonWriter& w, const Trigger& t) {
  ObjectWriter o(w);
  o.Str("sys_id", t.SysID, kAlways);
  o.Str("type", t.Type, kAlways);
  o.Str("type_label", t.TypeLabel, kOmit);
  o.Str("name", t.Name, kOmit);
  o.Str("definition", t.Definition, kOmit);
  o.Str("comment", t.Comment, kOmit);
  o.Str("table", t.Table, kOmit);
  o.Str("table_display", t.TableDisplay, kOmit);
  o.Str("conditions", t.Conditions, kOmit);
  // The fields found in the pills come last, each as an object with path, label and type
  // guaranteed.
  o.List("fields", t.Fields, writeTriggerField);
}

}  // namespace

namespace {
void writeFlow(util::JsonWriter& w, const Flow& f) {
  {
    // Lives until the end of the inner block, so the closing brace follows the last member.
    // ModCount is not among the members written.
    ObjectWriter o(w);
    o.Str("sys_id", f.SysID, kAlways);
    o.Str("name", f.Name, kAlways);
    o.Str("type", f.Type, kAlways);
    o.Str("status", f.Status, kAlways);
    o.Str("description", f.Description, kOmit);
    o.Str("run_as", f.RunAs, kAlways);
    o.Str("internal_name", f.InternalName, kOmit);
    o.Str("access", f.Access, kAlways);
    o.Str("scope", f.Scope, kOmit);
    o.Str("scope_sys_id", f.ScopeSysID, kOmit);
    o.Str("package", f.Package, kOmit);
    o.Str("priority", f.Priority, kOmit);
    o.Bool("active", f.Active, kAlways);
    o.Bool("callable_by_api", f.CallableByAPI, kOmit);
    o.Bool("sc_callable", f.SCCallable, kOmit);
    o.Str("created_by", f.CreatedBy, kOmit);
    o.Str("created_on", f.CreatedOn, kOmit);
    o.Str("updated_by", f.UpdatedBy, kOmit);
    o.Str("updated_on", f.UpdatedOn, kOmit);
    o.Str("copied_from", f.CopiedFrom, kOmit);
    o.Str("category", f.Category, kOmit);
    o.Str("run_with_roles", f.RunWithRoles, kOmit);
    o.Map("attributes", f.Attributes);
    if (f.Trigger) {
      o.Key("trigger");
      writeTrigger(w, *f.Trigger);
    }
    o.List("inputs", f.Inputs, writeVariable);
    o.List("outputs", f.Outputs, writeVariable);
    o.List("variables", f.Variables, writeVariable);
    o.List("stages", f.Stages, writeStage);
    o.List("steps", f.Steps, writeStep);
    // A pill that a step output refers to appears twice in the text: in part under its step, and
    // in full here.
    o.List("data_pills", f.DataPills, writePill);
    o.Str("top_level_try_uiid", f.TopLevelTryUIID, kOmit);
  }
}
}  // namespace

std::string FlowToJSON(const Flow& f) {
  std::string out;
  {
    // The writer has a block of its own so that it is destroyed before the final newline is added;
    // anything it does on destruction then comes ahead of the newline.
    util::JsonWriter w(out, 2);
    writeFlow(w, f);
  }
  out.push_back('\n');
  return out;
}

// Makes the same calls as FlowToJSON on a stream. Both go through writeFlow, so a new member has
// to be added in one place only.
void WriteFlowJSON(const Flow& f, std::ostream& out) {
  {
    util::JsonWriter w(out, 2);
    writeFlow(w, f);
  }
  out << '\n';
}

// Gives the kind as a quoted JSON string, using the same String() that writeStep uses for a step's
// kind.
std::string detail::marshalStepKind(StepKind kind) {
  std::string out;
  util::AppendJsonString(out, String(kind));
  return out;
}

// Sets `kind` only on success. Text that does not parse returns the parser's error, and valid JSON
// of another type is refused with that type's name: for 3 the message is "json: cannot unmarshal
// number into StepKind".
util::Status detail::unmarshalStepKind(std::string_view jsonText, StepKind& kind) {
  auto doc = util::ParseJson(jsonText);
  if (!doc) return doc.error();
  if (!doc->is_string()) {
    return util::Error(std::string("json: cannot unmarshal ") + doc->type_name() + " into StepKind");
  }
  // The name itself is not checked here; StepKindFromName decides what an unknown one becomes, and
  // no error is returned for it.
  kind = StepKindFromName(doc->get<std::string>());
  return {};
}

}  // namespace model
