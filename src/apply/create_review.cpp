#include "apply/create_review.h"

#include "apply/encode_flow.h"
#include "apply/generation.h"
#include "apply/layout.h"
#include "apply/resolve_names.h"
#include "apply/step_input_records.h"
#include "schema/vocabulary.h"
#include "sn/records.h"
#include "sn/table_query.h"
#include "util/text.h"

namespace apply {

namespace {

// Flows of the same name already on the instance: names are not unique, so
// creating makes one more, which the plan and the result say.
std::vector<std::string> sameNamed(const util::Context& ctx, const sn::Client& client, const std::string& name) {
  std::vector<std::string> ids;
  // A caret would end the encoded query's term; such names are not looked up.
  if (name.empty() || name.find('^') != std::string::npos) return ids;
  auto rows =
      sn::query<sn::SNFlow>(ctx, client, "sys_hub_flow", {{"sysparm_query", "name=" + name}, {"sysparm_limit", "20"}});
  if (!rows) return ids;
  for (const auto& r : *rows) {
    if (r.Name.Value == name) ids.push_back(r.SysID.Value);
  }
  return ids;
}

}  // namespace

util::Result<Plan> PlanCreateCtx(const util::Context& ctx, const sn::Client& client, const schema::FlowDef& def,
                                 IdSource& ids) {
  const Layout layout = LayOut(def, ids);
  if (auto check = EncodeFlow(def, layout, ResolvedNames{}, ids); !check) return check.error();
  auto gen = DetectGenerationCtx(ctx, client);
  if (!gen) return gen.error();
  if (auto st = CheckWritable(*gen, layout); !st) return st.error();
  TriggerWanted trigger;
  if (def.Trigger && schema::Vocab().tableRequiredTriggers.count(def.Trigger->Type) > 0)
    trigger.type = def.Trigger->Type;
  auto names = ResolveNamesCtx(ctx, client, layout, trigger.type.empty() ? nullptr : &trigger);
  if (!names) return names.error();
  names->generation = *gen;
  if (*gen == Generation::First) {
    if (auto st = ReadFirstGenerationInputsCtx(ctx, client, *names, {}); !st) return st.error();
  }
  auto plan = EncodeFlow(def, layout, *names, ids);
  if (!plan) return plan.error();
  if (const auto same = sameNamed(ctx, client, def.Name); !same.empty()) {
    plan->notes.push_back({NoteKind::SameName, "a flow named " + util::Quote(def.Name) + " already exists (" +
                                                   util::Join(same, ", ") + "); this creates another one"});
  }
  return plan;
}

}  // namespace apply
