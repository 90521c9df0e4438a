#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/definition_limit.h"
#include "schema/step_type.h"
#include "util/error.h"
#include "util/sparse_map.h"
#include "util/sparse_record.h"
#include "util/sparse_string.h"
#include "util/sparse_vector.h"

namespace schema {

// Where a record read from a document starts in its text: the line and the
// column (counted in characters) of its node, or of its key for a step input.
// Records hold it as `pos{}`, so that initialisers naming fewer fields stay
// warning-free. Where a record stands is not part of its value: positions
// compare equal, so that records compare by what they say (the read-back
// check compares a document with the one read from its text).
struct SourcePos {
  int line = 0;  // 1-based; 0 when not known
  int column = 0;
  friend bool operator==(const SourcePos&, const SourcePos&) { return true; }
};

// Where each key of a record stands, so that a problem with one key's value
// is placed at that key rather than at the record. Kept by the records a
// document has few of (its header, the trigger, variables, stages), not by
// steps, which are most of a large document. Like SourcePos, not part of a
// record's value.
class KeyPlaces {
 public:
  void Set(std::string_view key, SourcePos pos);
  // Where `key` stands, or `otherwise` when the record was read without it.
  SourcePos Of(std::string_view key, SourcePos otherwise) const;
  friend bool operator==(const KeyPlaces&, const KeyPlaces&) { return true; }

 private:
  std::vector<std::pair<std::string, SourcePos>> places_;
};

struct TriggerDef {
  std::string Type, Table, Conditions, Comment;
  SourcePos pos{};
  KeyPlaces keys{};
  bool operator==(const TriggerDef&) const = default;
};

struct VariableDef {
  std::string Name, Label, Type;
  bool Mandatory = false;
  std::string Default, Reference;
  int64_t MaxLength = 0;
  bool Array = false;
  std::string Help, Hint;
  SourcePos pos{};
  KeyPlaces keys{};
  bool operator==(const VariableDef&) const = default;
};

// A stage's reference to a step: its 1-based order number or its id.
struct StepRef {
  int64_t Index = 0;
  std::string ID;
  SourcePos pos{};
  // The same step: the same id, or without one the same order number.
  friend bool operator==(const StepRef& a, const StepRef& b) {
    return a.ID == b.ID && (!a.ID.empty() || a.Index == b.Index);
  }
};

struct StageDef {
  std::string Label, Value;
  std::vector<StepRef> Steps;
  std::optional<bool> AlwaysShow;
  SourcePos pos{};
  KeyPlaces keys{};
  bool operator==(const StageDef&) const = default;
};

// The rarer forms of an input value: a script, a display pair, a relative
// date. An input holds at most one of them.
struct InputForms {
  std::string Display, Value, Script, DateType;
  int64_t Duration = 0;
  std::string DurationType, Schedule;
  friend bool operator==(const InputForms&, const InputForms&) = default;
};

// The value of one step input: plain text, a field map, or one of the rarer
// forms. Most inputs are plain text, so the others take a pointer each while
// empty: a document of many small steps is mostly inputs.
struct InputValue {
  std::string String;
  util::SparseRecord<InputForms> Forms;
  util::SparseMap<std::string, std::string> FieldMap;
  bool IsComplex = false;
  SourcePos pos{};
};

struct StepDef;
struct ElseIfDef {
  std::string Condition;
  std::map<std::string, InputValue> Inputs;
  std::vector<StepDef> Then;
  SourcePos pos{};
};

// A step's type key with its text, as one value: {StepType::If, "Priority
// is 1"}, or {StepType::None, ""} for a step without one.
struct StepTypeText {
  StepType type = StepType::None;
  std::string_view text;
};

struct StepDef {
  std::string ID, UUID;
  util::SparseString Comment;  // most steps have none
  // The step's type key ("if") and its text ("Priority is 1"). A key with
  // empty text is no type key: SetType and AddTypeKey keep Type None exactly
  // when TypeText is empty. A document may give several type keys: the first
  // in the table's order (schema/step_type.h) is kept, the others only
  // counted, for validation to report.
  StepType Type = StepType::None;
  uint8_t OtherTypeKeys = 0;
  std::string TypeText;  // held inline: every step of a valid document has one
  std::string Name;
  std::map<std::string, InputValue> Inputs;
  // The nested step lists, of which most steps have none: a pointer each
  // while empty.
  util::SparseVector<StepDef> Then;
  util::SparseVector<ElseIfDef> ElseIfs;
  util::SparseVector<StepDef> Else;
  util::SparseVector<StepDef> Do;
  util::SparseVector<StepDef> Catch;
  util::SparseVector<std::vector<StepDef>> Branches;
  SourcePos pos{};

  // The type key and its text together.
  StepTypeText TypeAndText() const { return {Type, TypeText}; }
  // The document key of its type ("for_each"), empty without one.
  std::string_view TypeName() const { return TypeInfo(Type).key; }
  // Gives the step its one type key; an empty text leaves it without one.
  void SetType(StepType type, std::string text);
  // Takes one more type key as a document gives it (see Type above).
  void AddTypeKey(StepType type, std::string text);
  // How many type keys the step has: 1 in a valid document.
  int TypeKeyCount() const { return (Type == StepType::None ? 0 : 1) + OtherTypeKeys; }
};

struct StepMeta {
  std::string SysID, Type;
  // The step record's sys_updated_on, sys_mod_count and sys_updated_by as exported.
  std::string UpdatedOn, ModCount, UpdatedBy;
  bool operator==(const StepMeta&) const = default;
};

// When, how often and by whom the instance last changed a record
// (sys_updated_on, sys_mod_count, sys_updated_by).
struct RecordStamp {
  std::string UpdatedOn, ModCount, UpdatedBy;
  bool empty() const { return UpdatedOn.empty() && ModCount.empty(); }
  bool operator==(const RecordStamp&) const = default;
};

struct ContainerMeta {
  std::string Kind, UIID, SysID, ConnectedTo, ParentUIID;
  bool operator==(const ContainerMeta&) const = default;
};

struct FlowMeta {
  // When and by whom the flow record was last changed as exported: --update
  // refuses to write over a change made since.
  std::string UpdatedOn, UpdatedBy, ModCount;
  std::string TriggerSysID, TopLevelTryUIID;
  std::map<std::string, StepMeta> Steps;
  std::map<std::string, ContainerMeta> Containers;
  std::map<std::string, std::string> Inputs, Outputs, Variables, Stages;
  // The stamps of the flow's other records as exported, by sys_id: the
  // trigger, each input, output, variable and stage, and each block record
  // of `Containers`. --update refuses to write over a change made since.
  std::map<std::string, RecordStamp> Records;
  bool operator==(const FlowMeta&) const = default;
};

// The flow's own fields, before its trigger, variables, stages and steps.
struct FlowHeader {
  std::string Schema, SysID, Name, Type, Status, Description, RunAs, Access, Priority;
  std::optional<bool> Active;
  std::string Scope;
  bool operator==(const FlowHeader&) const = default;
};

struct FlowDef : FlowHeader {
  std::optional<TriggerDef> Trigger;
  std::vector<VariableDef> Inputs, Outputs, Variables;
  std::vector<StageDef> Stages;
  std::vector<StepDef> Steps;
  std::optional<FlowMeta> Metadata;
  SourcePos pos{};
  KeyPlaces keys{};  // of the header's keys and the lists' ("trigger", "steps")
};

bool SchemaSupported(std::string_view name);
std::string schemaNames();

int CountSteps(const std::vector<StepDef>& steps);

// Writes a document in the fixed layout: 4-space indentation, keys in
// declaration order, map keys in natural order, no "---", final line feed.
std::string Write(const FlowDef& def);

}  // namespace schema
