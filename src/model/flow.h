/*
 * Holds the plain data that a built flow consists of, with Flow at the root owning its variables,
 * stages, steps and pills. Steps form a tree through shared pointers, and a step output refers to
 * a pill in the flow's own list instead of holding a copy. That link is why a flow can be moved
 * but not copied. Optional members use an empty string, zero or false for "absent", and the JSON
 * writer leaves them out on that basis.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/step_kind.h"

namespace model {

using StringMap = std::map<std::string, std::string>;
using UsedByMap = std::map<std::string, std::vector<std::string>>;

struct Choice {
  std::string Label;
  std::string Value;
  // A floating-point number, unlike the integer orders of inputs, stages and variables.
  double Order = 0;
  std::string Image;
  bool Missing = false;
  bool IsRef = false;
  bool Selected = false;
  std::string RawLabel;
  StringMap Parameters;
};

struct ArrayChildMeta {
  std::string Label, Name, Type, TypeLabel, UIID;
};

struct DataPill {
  std::string Name;
  std::string Label;
  std::string Type;
  std::string BaseType;
  std::string Reference;
  std::string RefDisplay;
  std::string ParentTable;
  std::string ColumnName;
  std::vector<Choice> Choices;
  UsedByMap UsedBy;
  bool IsErrorOutput = false;
  bool VisibleInUI = false;
  bool IsDynamic = false;
  std::string CatalogType;
  std::string CatalogLabel;
  // Unset differs from set but empty: a set child is written to JSON as an object even when all
  // its strings are empty.
  std::optional<ArrayChildMeta> ArrayChild;
  StringMap Attributes;
};

struct ActionTypeMeta {
  std::string SysID, Name, InternalName, Description, Category, TypeCode, Access;
  bool SystemLevel = false;
  bool IHAction = false;
  std::string State;
  bool Active = false;
  std::string Scope, Package;
};

struct RecordDotWalk {
  std::string OutputName, FieldName, Label, Type, Reference, RefDisplay, ParentTable, ColumnName;
};

struct StepValue {
  std::string Name, Label, Value, DisplayValue, Type;
  bool Mandatory = false;
  bool ScriptActive = false;
  std::string Script;
  std::string Category;
};

// An output of a step: the data pill named "<step ui id>.<Name>". The pill
// itself (label, type, choices, consumers) stays in the flow's list and the
// output refers to it, since every step output is also a pill of the flow.
struct StepOutput {
  std::string Name;
  const DataPill* Pill = nullptr;  // never null in a built flow
};

struct StepInput {
  std::string Name, Label, Type, TypeLabel, Value, ValueType, Reference, RefDisplay;
  bool Mandatory = false;
  std::string DefaultValue;
  int64_t Order = 0;
};

struct FlowStage {
  std::string SysID, Label, Value;
  int64_t Order = 0;
  std::vector<int64_t> ComponentIndexes;
  bool AlwaysShow = false;
};

struct TriggerField {
  std::string Path, Label, Type, BaseType, Reference, RefDisplay, ParentTable, ColumnName, CatalogType, CatalogLabel;
};

struct Trigger {
  std::string SysID, Type, TypeLabel, Name, Definition, Comment, Table, TableDisplay, Conditions;
  std::vector<TriggerField> Fields;
};

struct Variable {
  std::string SysID, Name, Element, Label, Type, TypeLabel;
  bool Mandatory = false;
  bool ReadOnly = false;
  std::string Reference, RefDisplay, RefQualCond, DefaultValue;
  int64_t Order = 0;
  bool IsArray = false;
  int64_t MaxLength = 0;
  std::string Choice, ChoiceTable, Dependent, DependentOn, Help, Hint, Comments, VirtualType;
  StringMap Attributes;
  std::string InternalLink;
};

// Declared ahead so that a step can hold children of its own type through StepPtr.
struct Step;
using StepPtr = std::shared_ptr<Step>;

struct Step {
  std::string SysID;
  // Kept as text here and as a number in OrderNum; the JSON carries both.
  std::string Order;
  int64_t OrderNum = 0;
  std::string UIID;
  std::string Name;
  std::string ActionTypeSID;
  std::string ActionTypeParent;
  std::string Comment;
  StepKind Kind = StepKind::Action;
  // Code that walks the tree dereferences these without a check and recurses into them, so there
  // must be no null entry and no cycle.
  std::vector<StepPtr> Children;
  std::string SubflowName;
  std::string SubflowSysID;
  // Also serves as the second key for finding the step's declared inputs when ActionTypeSID
  // matches no record.
  std::string CompiledSnapshot;
  std::string Scope;
  std::vector<StepInput> Inputs;
  std::vector<StepOutput> Outputs;
  std::vector<RecordDotWalk> RecordDotWalks;
  std::vector<StepValue> Values;
  bool HasErrorHandler = false;
  bool IsSynthetic = false;
  std::string ConnectedTo;
  std::optional<ActionTypeMeta> ActionMeta;
  // When and how often the step's record was changed: --update checks them
  // before it writes.
  std::string UpdatedOn, ModCount;
};

// Step outputs point into DataPills, so a flow is moved, never copied.
struct Flow {
  Flow() = default;
  Flow(const Flow&) = delete;
  Flow& operator=(const Flow&) = delete;
  // Moving a vector hands over its buffer, so the pills keep their addresses and the outputs'
  // pointers stay valid in the new flow.
  Flow(Flow&&) = default;
  Flow& operator=(Flow&&) = default;

  std::string SysID, Name, Type, Status, Description, RunAs, InternalName, Access, Scope, ScopeSysID, Package, Priority;
  bool Active = false;
  bool CallableByAPI = false;
  bool SCCallable = false;
  std::string CreatedBy, CreatedOn, UpdatedBy, UpdatedOn, ModCount, CopiedFrom, Category, RunWithRoles;
  StringMap Attributes;
  // Qualified because the member has the same name as the type and hides it inside this struct.
  std::optional<model::Trigger> Trigger;
  std::vector<Variable> Inputs;
  std::vector<Variable> Outputs;
  std::vector<Variable> Variables;
  std::vector<FlowStage> Stages;
  std::vector<StepPtr> Steps;
  // Must not grow, shrink or be reordered once step outputs exist, since they hold the addresses
  // of its elements.
  std::vector<DataPill> DataPills;
  std::string TopLevelTryUIID;
};

}  // namespace model
