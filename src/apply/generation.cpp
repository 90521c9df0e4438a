#include "apply/generation.h"

#include "sn/table_read.h"

namespace apply {

namespace {

// Whether `table` holds a record; an error when the table cannot be read.
util::Result<bool> holdsRecords(const util::Context& ctx, const sn::Client& client, const std::string& table) {
  auto rows = sn::ReadWhereCtx(ctx, client, table, "", 1);
  if (!rows) return rows.error();
  return !rows->empty();
}

}  // namespace

util::Result<Generation> DetectGenerationCtx(const util::Context& ctx, const sn::Client& client) {
  auto second = holdsRecords(ctx, client, "sys_hub_action_instance_v2");
  if (!second) {
    // An instance without the table answers 400 (an invalid table) or 404.
    const auto& e = second.error();
    if (!e.Is(util::ErrorKind::NotFound) && !(e.Is(util::ErrorKind::Api) && e.apiStatus() == 400)) {
      return e.Wrap("find the instance's step tables");
    }
    return Generation::First;
  }
  if (*second) return Generation::Second;
  auto first = holdsRecords(ctx, client, "sys_hub_action_instance");
  if (!first) return first.error().Wrap("find the instance's step tables");
  return *first ? Generation::First : Generation::Second;
}

util::Status CheckWritable(Generation gen) {
  if (gen == Generation::Second) return {};
  return util::Error(
      "this instance keeps flow steps in the first-generation tables (sys_hub_action_instance, "
      "sys_hub_flow_logic, sys_hub_sub_flow_instance), whose step inputs are records of their own "
      "(sys_variable_value, sys_element_mapping, sys_hub_input_scripts); tavrine writes steps only in the "
      "_v2 tables, and a step written there would sit beside the flow's other steps, so nothing is written");
}

}  // namespace apply
