#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/definition_limit.h"
#include "util/error.h"
#include "util/sparse_map.h"
#include "util/sparse_string.h"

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

struct TriggerDef {
  std::string Type, Table, Conditions, Comment;
  SourcePos pos{};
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
  bool operator==(const StageDef&) const = default;
};

// The value of one step input: plain text, a script, a display pair, a
// relative date or a field map. Most inputs are plain text, so the fields of
// the other forms take a pointer each while empty.
struct InputValue {
  std::string String;
  util::SparseString Display, Value, Script, DateType;
  int64_t Duration = 0;
  util::SparseString DurationType, Schedule;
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

struct StepDef {
  std::string ID, UUID, Comment;
  // The twelve type keys, of which one is set: a pointer each while empty.
  util::SparseString Action, Subflow, If, ForEach, DoUntil, Parallel, Try, Wait, Decision, End,
      SetFlowVariables, AssignOutputs;
  std::string Name;
  std::map<std::string, InputValue> Inputs;
  std::vector<StepDef> Then;
  std::vector<ElseIfDef> ElseIfs;
  std::vector<StepDef> Else;
  std::vector<StepDef> Do;
  std::vector<StepDef> Catch;
  std::vector<std::vector<StepDef>> Branches;
  SourcePos pos{};

  // The name of the first non-empty type key ("action", "if", ...), or empty.
  std::string StepType() const;
  // How many of the twelve type keys are non-empty.
  int TypeKeyCount() const;
};

struct StepMeta {
  std::string SysID, Type;
  bool operator==(const StepMeta&) const = default;
};

struct ContainerMeta {
  std::string Kind, UIID, SysID, ConnectedTo, ParentUIID;
  bool operator==(const ContainerMeta&) const = default;
};

struct FlowMeta {
  std::string TriggerSysID, TopLevelTryUIID;
  std::map<std::string, StepMeta> Steps;
  std::map<std::string, ContainerMeta> Containers;
  std::map<std::string, std::string> Inputs, Outputs, Variables, Stages;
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
};

bool SchemaSupported(std::string_view name);
std::string schemaNames();

int CountSteps(const std::vector<StepDef>& steps);

// Reads one document ("parse YAML: ..." on failure). A key the document's
// records do not have is left out and, when `warnings` is given, reported
// there ("unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?").
util::Result<FlowDef> Parse(std::string_view data, std::vector<std::string>* warnings = nullptr);
// Reads one document from a file, at most 10 MiB.
util::Result<FlowDef> ParseFile(const std::string& path, std::vector<std::string>* warnings = nullptr);

// Writes a document in the fixed layout: 4-space indentation, keys in
// declaration order, map keys in natural order, no "---", final line feed.
std::string Write(const FlowDef& def);

}  // namespace schema
