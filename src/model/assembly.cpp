/*
 * Builds the in-memory flow from fetched records, with BuildFlow setting the order. Pills are
 * parsed from the label cache first, because the trigger, the step tree and later passes are all
 * handed them. The trigger and the variables are converted on their own. The steps are built as a
 * tree and then filled in place by successive passes: declared inputs, pills, processflow values,
 * and last the resolving of values. The helpers share no mutable state, so the order of calls in
 * BuildFlow is what decides which source wins.
 */
#include "model/assembly.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "model/assembly_detail.h"
#include "model/attributes.h"
#include "model/html_text.h"
#include "model/label_cache.h"
#include "model/pills.h"
#include "model/step_tree.h"
#include "model/step_walk.h"
#include "model/values.h"
#include "sn/fetch_pipeline.h"
#include "sn/processflow.h"
#include "util/text.h"

namespace model {

namespace detail {

namespace {

bool isTrue(const sn::DisplayValue& f) { return f.Value == "true"; }

// Returns a reference and copies nothing, so the result is valid only as long as the strings
// passed in. When all are empty it refers to a static empty string, which outlives the call. The
// pointers must not be null.
const std::string& firstNonEmpty(std::initializer_list<const std::string*> texts) {
  for (const std::string* t : texts) {
    if (!t->empty()) return *t;
  }
  static const std::string empty;
  return empty;
}

// The fields that flow inputs, outputs and variables share.
Variable variableFrom(const sn::SNFlowVariableColumns& r) {
  Variable v;
  v.SysID = r.SysID.Value;
  v.Name = r.Name.Value;
  v.Element = r.Element.Value;
  // A record with neither label nor column label is shown under its name, so the label is empty
  // only when all three are.
  v.Label = firstNonEmpty({&r.Label.Value, &r.ColumnLabel.Value, &r.Name.Value});
  v.Type = r.InternalType.Value;
  v.TypeLabel = firstNonEmpty({&r.InternalType.DisplayValue, &r.InternalType.Value});
  v.Mandatory = isTrue(r.Mandatory);
  v.ReadOnly = isTrue(r.ReadOnly);
  v.Reference = r.Reference.Value;
  v.RefDisplay = r.Reference.DisplayValue;
  v.RefQualCond = r.ReferenceQualCond.Value;
  v.DefaultValue = r.DefaultValue.Value;
  v.Order = util::ParseInt64OrZero(r.Order.Value);
  v.IsArray = isTrue(r.Array);
  v.MaxLength = util::ParseInt64OrZero(r.MaxLength.Value);
  v.Choice = r.Choice.Value;
  v.ChoiceTable = r.ChoiceTable.Value;
  v.Dependent = r.Dependent.Value;
  v.DependentOn = r.DependentOnField.Value;
  v.Help = r.Help.Value;
  v.Hint = r.Hint.Value;
  v.Comments = r.Comments.Value;
  v.VirtualType = r.VirtualType.Value;
  v.Attributes = parseAttributes(r.Attributes.Value);
  return v;
}

Variable variableFromInput(const sn::SNFlowInput& r) { return variableFrom(r); }
Variable variableFromFlowVar(const sn::SNFlowVariable& r) { return variableFrom(r); }
Variable variableFromOutput(const sn::SNFlowOutput& r) {
  Variable v = variableFrom(r);
  // Added on top of the shared conversion because only output records supply a link; for inputs
  // and variables the member stays empty.
  v.InternalLink = r.InternalLink.DisplayValue;
  return v;
}

// First record of every key (element, else sys_id) wins; sorted by order.
template <class R>
std::vector<Variable> buildVariables(const std::vector<R>& records, Variable (*convert)(const R&)) {
  std::vector<Variable> out;
  std::unordered_set<std::string> seen;
  for (const auto& r : records) {
    // Records with neither an element nor a sys_id share the empty key, so only the first of them
    // is kept.
    const std::string& key = r.Element.Value.empty() ? r.SysID.Value : r.Element.Value;
    if (!seen.insert(key).second) continue;
    out.push_back(convert(r));
  }
  // The sort is stable, so variables of equal order keep the order of their records: orders 200,
  // 100, 100 come out as second, third, first.
  std::stable_sort(out.begin(), out.end(), [](const Variable& a, const Variable& b) { return a.Order < b.Order; });
  return out;
}

}  // namespace

std::vector<Variable> buildVariablesFromInputs(const std::vector<sn::SNFlowInput>& records) {
  return buildVariables(records, variableFromInput);
}
std::vector<Variable> buildVariablesFromOutputs(const std::vector<sn::SNFlowOutput>& records) {
  return buildVariables(records, variableFromOutput);
}
std::vector<Variable> buildVariablesFromVars(const std::vector<sn::SNFlowVariable>& records) {
  return buildVariables(records, variableFromFlowVar);
}

}  // namespace detail

namespace {

// The human name of a trigger type code, or the code itself.
std::string triggerTypeLabel(const std::string& type) {
  static const std::unordered_map<std::string, std::string> kLabels = {
      {"daily", "Daily"},
      {"email", "Inbound Email"},
      {"repeat", "Repeat"},
      {"weekly", "Weekly"},
      {"monthly", "Monthly"},
      {"run_once", "Run Once"},
      {"sla_task", "SLA Task"},
      {"record_create", "Record Created"},
      {"record_update", "Record Updated"},
      {"service_catalog", "Service Catalog"},
      {"remote_table_query", "Remote Table Query"},
      {"knowledge_management", "Knowledge Management"},
      {"record_create_or_update", "Record Created or Updated"},
  };
  auto it = kLabels.find(type);
  return it == kLabels.end() ? type : it->second;
}

}  // namespace

namespace detail {

// Merges two sources for one trigger: the record's own columns come first, and what
// ExtractTriggerInfo finds in the pills fills the gaps. The trigger's fields come from the pills
// alone.
Trigger buildTrigger(const sn::SNTriggerInstance& rec, const std::vector<DataPill>& pills) {
  Trigger t;
  t.SysID = rec.SysID.Value;
  t.Type = rec.TriggerType.Value;
  t.TypeLabel = rec.TriggerDefinition.DisplayValue;
  t.Definition = rec.TriggerDefinition.DisplayValue;
  t.Name = rec.Name.Value;
  t.Comment = rec.Comment.Value;
  if (!rec.Table.Value.empty()) {
    t.Table = rec.Table.Value;
    t.TableDisplay = rec.Table.DisplayValue;
  }
  if (!rec.Conditions.Value.empty()) t.Conditions = rec.Conditions.Value;
  TriggerInfo info = ExtractTriggerInfo(pills);
  // Table and display name are replaced together, so the name shown does not describe a table from
  // the other source.
  if (t.Table.empty()) {
    t.Table = info.Table;
    t.TableDisplay = info.TableDisplay;
  }
  t.Fields = std::move(info.Fields);
  // The definition's display name is preferred. Without it, a listed code such as "daily" becomes
  // "Daily" and an unlisted one is shown as it is.
  if (t.TypeLabel.empty()) t.TypeLabel = triggerTypeLabel(t.Type);
  return t;
}

// Here the table and the condition are named inputs rather than columns, so they are picked out by
// name. An empty condition does not replace one read earlier, while a table input sets the table
// even when its value is empty.
Trigger buildTriggerFromProcessFlow(const sn::PFTriggerInstance& inst) {
  Trigger t;
  t.SysID = inst.ID;
  t.Type = inst.Type;
  t.TypeLabel = triggerTypeLabel(inst.Type);
  t.Name = inst.Name;
  t.Comment = inst.Comment;
  for (const auto& in : inst.Inputs) {
    if (in.Name == "table") {
      t.Table = in.Value;
      if (!in.DisplayValue.empty()) t.TableDisplay = in.DisplayValue;
    } else if (in.Name == "condition" && !in.Value.empty()) {
      t.Conditions = in.Value;
    }
  }
  return t;
}

// Appends to each step the inputs declared for its action type. Inputs already present are kept,
// so a second call with the same records would add them twice. The index holds pointers into
// `records`, which must stay unchanged during the call.
void wireActionInputs(std::vector<StepPtr>& roots, const std::vector<sn::SNActionInput>& records) {
  if (records.empty()) return;
  std::unordered_map<std::string, std::vector<const sn::SNActionInput*>> byModel;
  for (const auto& r : records) {
    // Leaving out records without a model id keeps the empty key out of the index, so a step with
    // an empty action type id does not pick up unrelated inputs.
    if (!r.ModelID.Value.empty()) byModel[r.ModelID.Value].push_back(&r);
  }
  ForEachStep(roots, [&](Step& s) {
    auto it = byModel.find(s.ActionTypeSID);
    // The compiled snapshot is only a second try, for records whose model id names the snapshot
    // instead of the action type.
    if (it == byModel.end() && !s.CompiledSnapshot.empty()) it = byModel.find(s.CompiledSnapshot);
    if (it == byModel.end()) return;
    for (const sn::SNActionInput* r : it->second) {
      StepInput in;
      in.Name = firstNonEmpty({&r->Element.Value, &r->Name.Value});
      in.Label = firstNonEmpty({&r->Label.Value, &r->Element.Value, &r->Name.Value});
      in.Type = r->InternalType.Value;
      in.TypeLabel = firstNonEmpty({&r->InternalType.DisplayValue, &r->InternalType.Value});
      in.Reference = r->Reference.Value;
      in.RefDisplay = r->Reference.DisplayValue;
      in.Mandatory = isTrue(r->Mandatory);
      in.DefaultValue = r->DefaultValue.Value;
      in.Order = util::ParseInt64OrZero(r->Order.Value);
      s.Inputs.push_back(std::move(in));
    }
  });
  // Sorting is a separate pass because inputs present before this call have to be ordered among
  // the new ones. Equal orders keep their sequence.
  ForEachStep(roots, [](Step& s) {
    if (s.Inputs.size() > 1) {
      std::stable_sort(s.Inputs.begin(), s.Inputs.end(),
                       [](const StepInput& a, const StepInput& b) { return a.Order < b.Order; });
    }
  });
}

}  // namespace detail

util::Result<std::shared_ptr<Flow>> BuildFlow(const sn::FlowData& data) {
  using namespace detail;
  if (!data.Flow) return util::Error("flow record is nil");
  const sn::SNFlow& r = *data.Flow;
  auto flow = std::make_shared<Flow>();
  Flow& f = *flow;
  f.SysID = r.SysID.Value;
  f.Name = r.Name.Value;
  f.Type = r.Type.Value;
  f.Status = r.Status.Value;
  f.Description = cleanHTML(r.Description.Value);
  f.RunAs = r.RunAs.Value;
  f.InternalName = r.InternalName.Value;
  f.Access = r.Access.Value;
  f.Scope = r.SysScope.DisplayValue;
  f.ScopeSysID = r.SysScope.Value;
  f.Package = r.SysPackage.DisplayValue;
  f.Priority = r.FlowPriority.Value;
  f.Active = isTrue(r.Active);
  f.CallableByAPI = isTrue(r.CallableByClientAPI);
  f.SCCallable = isTrue(r.SCCallable);
  f.CreatedBy = r.SysCreatedBy.Value;
  f.CreatedOn = r.SysCreatedOn.Value;
  f.UpdatedBy = r.SysUpdatedBy.Value;
  f.UpdatedOn = r.SysUpdatedOn.Value;
  f.ModCount = r.SysModCount.Value;
  f.CopiedFrom = r.CopiedFromName.Value;
  f.Category = r.Category.DisplayValue;
  f.RunWithRoles = r.RunWithRoles.Value;
  f.Attributes = parseAttributes(r.Attributes.Value);

  // The condition is "own cache empty and a snapshot present"; a flow record with its own label
  // cache never uses the snapshot's.
  const std::string& labelCache =
      r.LabelCache.Value.empty() && data.Snapshot ? data.Snapshot->LabelCache.Value : r.LabelCache.Value;
  // A cache that does not parse leaves the list empty and the build goes on. The list is filled
  // before any step exists because step outputs point at its elements; adding or reordering pills
  // later would break those pointers.
  if (auto pills = ParseLabelCache(labelCache)) f.DataPills = std::move(*pills);

  if (!data.Triggers.empty()) {
    // Only the first trigger is used, and the same holds for the processflow answer below.
    f.Trigger = buildTrigger(data.Triggers.front(), f.DataPills);
    // A real trigger record has no table or condition column: it keeps them
    // as inputs, which the processflow answer carries.
    if (data.ProcessFlow && !data.ProcessFlow->TriggerInstances.empty()) {
      const Trigger inputs = buildTriggerFromProcessFlow(data.ProcessFlow->TriggerInstances.front());
      if (f.Trigger->Conditions.empty()) f.Trigger->Conditions = inputs.Conditions;
      // Tests the record's column and not f.Trigger->Table, which buildTrigger may already have
      // filled from the pills. The processflow table therefore overrides a table guessed from
      // pills, but not one the record states.
      if (data.Triggers.front().Table.Value.empty() && !inputs.Table.empty()) {
        f.Trigger->Table = inputs.Table;
        // Copied even when empty, so that a display name belonging to the replaced table does not
        // remain.
        f.Trigger->TableDisplay = inputs.TableDisplay;
      }
    }
  } else if (data.ProcessFlow && !data.ProcessFlow->TriggerInstances.empty()) {
    // Without a trigger record the processflow answer is the sole source; with neither, the
    // optional stays unset.
    f.Trigger = buildTriggerFromProcessFlow(data.ProcessFlow->TriggerInstances.front());
  }

  f.Inputs = buildVariablesFromInputs(data.Inputs);
  f.Outputs = buildVariablesFromOutputs(data.Outputs);
  f.Variables = buildVariablesFromVars(data.Variables);
  // A flow of type "flow" keeps no inputs, whatever was fetched; other types keep theirs.
  if (f.Type == "flow") f.Inputs.clear();

  StepTree tree = buildStepTree(data.ActionInstances, data.SubFlowInstances, data.FlowLogic, data.ActionTypes,
                                data.FlowLogicDefs, f.DataPills);
  f.Steps = std::move(tree.Roots);
  f.TopLevelTryUIID = std::move(tree.TopLevelTryUIID);

  // These passes edit the steps in place, so they must follow the move of the tree's roots into
  // f.Steps.
  wireActionInputs(f.Steps, data.ActionInputs);
  enrichStepInputsFromPills(f.Steps, f.DataPills);
  enrichInputDataFlow(f.Inputs, f.DataPills);
  if (data.ProcessFlow) {
    wireProcessFlowValues(f.Steps, *data.ProcessFlow);
    wireProcessFlowStages(f, *data.ProcessFlow);
  }
  // Runs after the optional processflow passes so that it works on the values they leave in the
  // steps.
  resolveStepValues(f.Steps, f.DataPills);
  return flow;
}

}  // namespace model
