#include "apply/trigger_inputs.h"

#include "sn/records.h"
#include "sn/table_query.h"
#include "sn/table_read.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace apply {

namespace {

constexpr const char* kValueTable = "sys_variable_value";
constexpr const char* kTriggerTable = "sys_hub_trigger_instance";

// The inputs of the trigger definitions that update-set exports of 2020,
// 2023 and 2024 show: platform records, with the same sys_ids on every
// instance, as the definitions themselves have.
const std::map<std::string, std::map<std::string, TriggerInput>>& knownInputs() {
  static const std::map<std::string, std::map<std::string, TriggerInput>> kKnown = {
      {"record_create",
       {{"table", {"cfca92e0c31322002841b63b12d3ae00", "1", ""}},
        {"condition", {"66aadea0c31322002841b63b12d3aebf", "100", ""}}}},
      {"record_create_or_update",
       {{"table", {"cf1e1980c32222002841b63b12d3aea0", "1", ""}},
        {"condition", {"707dd180c32222002841b63b12d3aecb", "100", ""}},
        {"run_trigger", {"2b9def50c31132002841b63b12d3ae5b", "200", ""}}}},
  };
  return kKnown;
}

// Which input a value record sets, by its order: every export orders a
// record trigger's values Table 1, Condition 100, Run Trigger 200.
std::string inputAt(const std::string& order) {
  if (order == "1") return "table";
  if (order == "100") return "condition";
  if (order == "200") return "run_trigger";
  return "";
}

util::Result<std::map<std::string, TriggerInput>> valuesOf(const util::Context& ctx, const sn::Client& client,
                                                           const std::string& trigger) {
  auto rows =
      sn::ReadWhereCtx(ctx, client, kValueTable, std::string("document=") + kTriggerTable + "^document_key=" + trigger);
  if (!rows) return rows.error();
  std::map<std::string, TriggerInput> out;
  for (const auto& row : *rows) {
    const sn::RawRecord& rec = row.second;
    auto field = [&rec](const char* name) {
      auto it = rec.find(name);
      return it == rec.end() ? std::string() : it->second;
    };
    const std::string name = inputAt(field("order"));
    if (!name.empty()) out[name] = {field("variable"), field("order"), row.first};
  }
  return out;
}

}  // namespace

util::Result<std::map<std::string, TriggerInput>> TriggerInputsCtx(const util::Context& ctx, const sn::Client& client,
                                                                   const std::string& triggerType,
                                                                   const std::string& definition,
                                                                   const std::string& triggerSysID) {
  std::map<std::string, TriggerInput> inputs;
  if (auto it = knownInputs().find(triggerType); it != knownInputs().end()) inputs = it->second;
  std::map<std::string, TriggerInput> own;
  if (util::IsSysID(triggerSysID)) {
    auto got = valuesOf(ctx, client, triggerSysID);
    if (!got) return got.error().Wrap("the trigger's values");
    own = std::move(*got);
  }
  if (inputs.empty() && own.count("table") == 0 && util::IsSysID(definition)) {
    // Another flow's trigger of the same definition shows its inputs.
    auto others = sn::query<sn::SNTriggerInstance>(
        ctx, client, kTriggerTable, {{"sysparm_query", "trigger_definition=" + definition}, {"sysparm_limit", "5"}});
    if (!others) return others.error().Wrap("look up triggers of the same definition");
    for (const auto& t : *others) {
      auto got = valuesOf(ctx, client, t.SysID.Value);
      if (!got) return got.error().Wrap("the values of trigger " + t.SysID.Value);
      if (got->count("table") == 0) continue;
      for (auto& [name, in] : *got) inputs[name] = {in.variable, in.order, ""};
      break;
    }
  }
  // The flow's own values say which input records its definition has on
  // this instance, and which records to change.
  for (const auto& [name, in] : own) inputs[name] = in;
  if (inputs.count("table") == 0) {
    return util::Error("the trigger " + util::Quote(triggerType) +
                       " keeps its table and condition as inputs of its definition, and the instance shows no "
                       "trigger of that definition to learn them from; create the flow with that trigger in Flow "
                       "Designer first");
  }
  return inputs;
}

}  // namespace apply
