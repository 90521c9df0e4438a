/*
 * Decides which of two table families an instance keeps its flow steps in, and turns away the
 * layouts that cannot be written to the older one. Detection reads the `_v2` table first and
 * consults the older table when the first answers but is empty. The Generation it yields is what
 * CheckWritable takes, together with an already placed Layout.
 */
#include "apply/generation.h"

#include "sn/table_read.h"
#include "util/text.h"

namespace apply {

namespace {

// Whether `table` holds a record; an error when the table cannot be read.
util::Result<bool> holdsRecords(const util::Context& ctx, const sn::Client& client, const std::string& table) {
  // One row is enough, since the answer is tested for emptiness and no field is read.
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
    // Other failures must go back to the caller: taken for a missing table, they would pick the
    // first generation on no evidence.
    if (!e.Is(util::ErrorKind::NotFound) && !(e.Is(util::ErrorKind::Api) && e.apiStatus() == 400)) {
      return e.Wrap("find the instance's step tables");
    }
    return Generation::First;
  }
  if (*second) return Generation::Second;
  auto first = holdsRecords(ctx, client, "sys_hub_action_instance");
  if (!first) return first.error().Wrap("find the instance's step tables");
  // With both tables empty the `_v2` table has at least answered, so new steps go there.
  return *first ? Generation::First : Generation::Second;
}

util::Status CheckWritable(Generation gen, const Layout& layout) {
  if (gen == Generation::Second) return {};
  std::vector<std::string> refused;
  for (const auto& p : layout.steps) {
    std::string why;
    if (p.table == StepTable::Subflow) {
      why = "a subflow call; no real first-generation flow shows how its inputs are stored";
    } else if (p.block == Block::Step &&
               (p.type == schema::StepType::SetFlowVariables || p.type == schema::StepType::AssignOutputs)) {
      why = util::Quote(p.definition) + "; no real first-generation flow shows how the values it assigns are stored";
    }
    if (why.empty()) continue;
    std::string what = p.path;
    if (p.pos.line > 0) what += " (line " + std::to_string(p.pos.line) + ")";
    refused.push_back(what + ": " + why);
  }
  // Refusals are gathered over the whole layout first, so one message names them all.
  if (refused.empty()) return {};
  std::string msg =
      "this instance keeps flow steps in the first-generation tables (sys_hub_action_instance, sys_hub_flow_logic, "
      "sys_hub_sub_flow_instance), where tavrine cannot write these soundly, so nothing is written:";
  for (const auto& r : refused) msg += "\n  - " + r;
  return util::Error(msg);
}

}  // namespace apply
