/*
 * Defines the plain structs that Table API answers are decoded into. Each queried type has a
 * static Fields() list pairing a JSON member name with a pointer to the struct member that
 * receives it. DecodeTableResponse in table_query.cpp looks up every incoming name in that list
 * and writes through the pointer; a name the list lacks is skipped. A new record type therefore
 * needs its own Fields() definition and a line in the SN_INSTANTIATE_QUERY block of
 * table_query.cpp, where the templates are defined, or callers in other sources will not link.
 */
#pragma once

// The Table API record types, one per table family. Every field is a
// DisplayValue; each type lists its fields with their JSON member names.

#include <vector>

#include "sn/display_value.h"

namespace sn {

// Ties one JSON name to one member of T. Because the pointer type names T, a list made for one
// record type cannot be used on another by mistake.
template <class T>
struct FieldSpec {
  // Not owned, so the text must outlive the list; a string literal does. It is compared exactly,
  // including case.
  const char* json;
  // Applied to the row being filled as row.*member, so one list serves all rows of the type.
  DisplayValue T::*member;
};

// A member the answer leaves out and one sent as null both end as an empty DisplayValue, so code
// reading a record cannot tell the two apart.
struct SNFlow {
  DisplayValue SysID;
  DisplayValue Name;
  DisplayValue InternalName;
  DisplayValue Type;
  DisplayValue Status;
  DisplayValue Description;
  DisplayValue RunAs;
  DisplayValue Active;
  DisplayValue FlowPriority;
  DisplayValue Access;
  DisplayValue LabelCache;
  DisplayValue LatestSnapshot;
  DisplayValue MasterSnapshot;
  DisplayValue RemoteTriggerID;
  DisplayValue Category;
  DisplayValue SysScope;
  DisplayValue SysPackage;
  DisplayValue CallableByClientAPI;
  DisplayValue SCCallable;
  DisplayValue CopiedFrom;
  DisplayValue CopiedFromName;
  DisplayValue SysCreatedBy;
  DisplayValue SysCreatedOn;
  DisplayValue SysUpdatedBy;
  DisplayValue SysUpdatedOn;
  DisplayValue RunWithRoles;
  DisplayValue Attributes;
  DisplayValue SysName;
  DisplayValue SysModCount;
  // Static, so the decoder can call it without a record. It hands out a reference, so the list has
  // to outlive the call. The decoder walks it from the front and stops at the first match: if a
  // JSON name were listed twice, the second entry would never be filled.
  static const std::vector<FieldSpec<SNFlow>>& Fields();
};

// Repeats many of SNFlow's members but has no common base with it, so a column wanted in both must
// be added to both structs and to both Fields() lists.
struct SNFlowSnapshot {
  DisplayValue SysID;
  DisplayValue Name;
  DisplayValue InternalName;
  DisplayValue Type;
  DisplayValue Status;
  DisplayValue ParentFlow;
  DisplayValue Master;
  DisplayValue Version;
  DisplayValue LabelCache;
  DisplayValue Description;
  DisplayValue RunAs;
  DisplayValue Active;
  DisplayValue FlowPriority;
  DisplayValue Access;
  DisplayValue CallableByClientAPI;
  DisplayValue SCCallable;
  DisplayValue RunWithRoles;
  DisplayValue Attributes;
  DisplayValue Category;
  DisplayValue SysScope;
  DisplayValue SysPackage;
  static const std::vector<FieldSpec<SNFlowSnapshot>>& Fields();
};

// A struct member alone is not enough to load a column: without an entry in Fields() the decoder
// drops the value and the member stays empty, with no error.
struct SNTriggerInstance {
  DisplayValue SysID;
  DisplayValue Flow;
  DisplayValue Name;
  DisplayValue TriggerType;
  DisplayValue TriggerDefinition;
  DisplayValue Table;
  DisplayValue Conditions;
  DisplayValue Comment;
  DisplayValue TriggerInputs;
  DisplayValue TriggerOutputs;
  DisplayValue SysScope;
  static const std::vector<FieldSpec<SNTriggerInstance>>& Fields();
};

struct SNActionInstance {
  DisplayValue SysID;
  DisplayValue Flow;
  DisplayValue Name;
  DisplayValue UIID;
  // Held as text like the other columns. Compared as strings, "10" would sort before "2", so
  // convert it to a number before ordering by it.
  DisplayValue Order;
  DisplayValue ActionType;
  DisplayValue ActionTypeParent;
  DisplayValue ParentUIID;
  DisplayValue Comment;
  DisplayValue CompiledSnapshot;
  DisplayValue SysScope;
  DisplayValue SysClassName;
  DisplayValue ActionInputs;
  DisplayValue DisplayText;
  DisplayValue Attributes;
  // Structured content has to arrive as a string. An object or array placed directly under "value"
  // is not a DisplayValue and fails the decoding of the whole answer.
  DisplayValue Values;
  // When and how often the record was changed: --update's conflict check.
  DisplayValue SysUpdatedOn;
  DisplayValue SysModCount;
  static const std::vector<FieldSpec<SNActionInstance>>& Fields();
};

struct SNSubFlowInstance {
  DisplayValue SysID;
  DisplayValue Flow;
  DisplayValue Name;
  DisplayValue Subflow;
  // Text here too; convert before comparing numerically.
  DisplayValue Order;
  DisplayValue ParentUIID;
  DisplayValue UIID;
  DisplayValue Comment;
  DisplayValue SysScope;
  DisplayValue Inputs;
  DisplayValue SubflowInstanceInputs;
  DisplayValue Attributes;
  DisplayValue SubflowInputs;
  DisplayValue WaitForCompletion;
  // When and how often the record was changed: --update's conflict check.
  DisplayValue SysUpdatedOn;
  DisplayValue SysModCount;
  static const std::vector<FieldSpec<SNSubFlowInstance>>& Fields();
};

// Order and the stamp columns follow the same text rule as in SNActionInstance, but the types are
// unrelated, so code handling both needs a template or a separate branch.
struct SNFlowLogic {
  DisplayValue SysID;
  DisplayValue Flow;
  DisplayValue UIID;
  DisplayValue Order;
  DisplayValue ParentUIID;
  DisplayValue Name;
  DisplayValue SysClassName;
  DisplayValue InternalName;
  DisplayValue Comment;
  DisplayValue ConnectedTo;
  DisplayValue SysScope;
  DisplayValue Type;
  DisplayValue LogicType;
  DisplayValue ConditionLabel;
  DisplayValue Label;
  DisplayValue Attributes;
  DisplayValue DisplayText;
  DisplayValue ActionType;
  DisplayValue Description;
  DisplayValue Definition;
  DisplayValue LogicDefinition;
  DisplayValue Block;
  DisplayValue Values;
  DisplayValue SysName;
  DisplayValue Active;
  // When and how often the record was changed: --update's conflict check.
  DisplayValue SysUpdatedOn;
  DisplayValue SysModCount;
  static const std::vector<FieldSpec<SNFlowLogic>>& Fields();
};

struct SNFlowLogicDefinition {
  DisplayValue SysID;
  DisplayValue Name;
  DisplayValue InternalName;
  DisplayValue SysName;
  DisplayValue Description;
  DisplayValue Type;
  DisplayValue Category;
  // Not a bool. The decoder takes a string, null or a value object here; a bare JSON true or false
  // is an error.
  DisplayValue Active;
  DisplayValue SysScope;
  DisplayValue SysClassName;
  static const std::vector<FieldSpec<SNFlowLogicDefinition>>& Fields();
};

struct SNActionTypeDefinition {
  DisplayValue SysID;
  DisplayValue Name;
  DisplayValue InternalName;
  DisplayValue SysName;
  DisplayValue State;
  DisplayValue Active;
  DisplayValue SystemLevel;
  DisplayValue Access;
  DisplayValue Description;
  DisplayValue LabelCache;
  DisplayValue Category;
  DisplayValue Type;
  DisplayValue IHAction;
  DisplayValue CallableByClientAPI;
  DisplayValue PreCompiled;
  DisplayValue CompilerBuild;
  DisplayValue LatestSnapshot;
  DisplayValue MasterSnapshot;
  DisplayValue SysScope;
  DisplayValue SysPackage;
  DisplayValue SysPolicy;
  static const std::vector<FieldSpec<SNActionTypeDefinition>>& Fields();
};

struct SNActionInput {
  DisplayValue SysID;
  DisplayValue ModelID;
  DisplayValue ModelTable;
  DisplayValue Element;
  DisplayValue Name;
  DisplayValue Label;
  DisplayValue InternalType;
  DisplayValue Reference;
  DisplayValue DefaultValue;
  DisplayValue Mandatory;
  DisplayValue Order;
  // A length kept as text: "40" decodes, while a bare JSON number 40 fails the answer.
  DisplayValue MaxLength;
  DisplayValue Attributes;
  static const std::vector<FieldSpec<SNActionInput>>& Fields();
};

// Close to SNActionInput, yet separate: it has InternalLink and lacks the default, mandatory and
// length columns. Code written for one does not compile for the other where it touches those.
struct SNActionOutput {
  DisplayValue SysID;
  DisplayValue ModelID;
  DisplayValue ModelTable;
  DisplayValue Element;
  DisplayValue Name;
  DisplayValue Label;
  DisplayValue InternalType;
  DisplayValue Reference;
  DisplayValue Order;
  DisplayValue InternalLink;
  DisplayValue Attributes;
  static const std::vector<FieldSpec<SNActionOutput>>& Fields();
};

// The flow's input, output and flow variable tables share one set of columns.
struct SNFlowVariableColumns {
  DisplayValue SysID;
  DisplayValue ModelID;
  DisplayValue ModelTable;
  DisplayValue Element;
  DisplayValue Name;
  DisplayValue Label;
  DisplayValue ColumnLabel;
  DisplayValue InternalType;
  DisplayValue Mandatory;
  DisplayValue Order;
  DisplayValue MaxLength;
  DisplayValue Reference;
  DisplayValue ReferenceQualCond;
  DisplayValue Choice;
  DisplayValue ChoiceTable;
  DisplayValue Dependent;
  DisplayValue DependentOnField;
  DisplayValue DefaultValue;
  DisplayValue UseDynamicDefault;
  DisplayValue DynamicDefaultVal;
  // Text like its neighbours, not a container; a JSON array sent for a listed column makes the
  // decoder fail.
  DisplayValue Array;
  DisplayValue Comments;
  DisplayValue Help;
  DisplayValue Hint;
  DisplayValue Attributes;
  DisplayValue VirtualType;
  DisplayValue Active;
  DisplayValue ReadOnly;
};

// Inherits the columns but needs its own list, because a vector of FieldSpec for the base does not
// convert to one for this type. Single pointers to base members do convert, so entries may name
// the inherited members.
struct SNFlowInput : SNFlowVariableColumns {
  static const std::vector<FieldSpec<SNFlowInput>>& Fields();
};

struct SNFlowVariable : SNFlowVariableColumns {
  static const std::vector<FieldSpec<SNFlowVariable>>& Fields();
};

struct SNFlowOutput : SNFlowVariableColumns {
  // Outside the shared base, so only flow outputs have a place to store this column.
  DisplayValue InternalLink;
  static const std::vector<FieldSpec<SNFlowOutput>>& Fields();
};

// An application scope (sys_scope): its namespace ("x_acme_hr") and its name.
struct SNScope {
  DisplayValue SysID;
  DisplayValue Scope;
  DisplayValue Name;
  static const std::vector<FieldSpec<SNScope>>& Fields();
};

}  // namespace sn
