// POST /plan and POST /apply: a definition reviewed as --create --dry-run or
// --update --dry-run review it, the plan kept in the session under a digest,
// and exactly that plan written when the user applies it.
#include <sodium.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "apply/apply_plan.h"
#include "apply/backup.h"
#include "apply/create_review.h"
#include "apply/designer_url.h"
#include "apply/diff_view.h"
#include "apply/plan_view.h"
#include "apply/record_stamps.h"
#include "apply/run_update.h"
#include "apply/update_review.h"
#include "convert/flow_to_def.h"
#include "editor/check.h"
#include "model/load_flow.h"
#include "schema/check.h"
#include "serve/handlers.h"
#include "util/json_writer.h"
#include "util/sys_id.h"

namespace serve {

namespace {

// The flow as it is now, built as the show command builds it (never from the
// cache: a plan must see the instance as it is).
util::Result<std::shared_ptr<model::Flow>> fetchFlow(ServerState& state, Session& session, const std::string& sysID) {
  // The deadline starts before the wait for a place, so queueing and loading share it. It derives
  // from state.root, and pass stays in scope until the flow has been loaded.
  const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
  auto pass = state.instances.Enter(ctx, session.instance);
  if (!pass) return pass.error();
  // A part that could not be read would be planned as removed.
  auto loaded = model::LoadFlowCtx(ctx, session.client, sysID, model::WorkingCopyOptions());
  if (!loaded) return loaded.error();
  return std::move(loaded->flow);
}

std::string hex(const unsigned char* bytes, size_t n) {
  std::string out(n * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), bytes, n);
  out.pop_back();
  return out;
}

// The digest that names a reviewed plan: of its calls as shown (their
// sys_ids are minted afresh for every plan, so no two plans share one) and,
// for an update, of the flow it was made against.
std::string digestOf(const PendingPlan& p) {
  // currentText is set only for updates, so a create plan is named by its calls alone. Both fields
  // must be final before this is called, since a later change would leave the plan under a digest
  // that no longer describes it.
  const std::string text = apply::PlanJSON(p.plan) + "\n" + p.currentText;
  unsigned char sum[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(sum, reinterpret_cast<const unsigned char*>(text.data()), text.size());
  return hex(sum, sizeof sum);
}

void answerJSON(editor::Response& res, int status, const nlohmann::json& j) {
  res.status = status;
  res.set_content(j.dump() + "\n", "application/json");
}

nlohmann::json notesOf(const apply::Plan& plan) {
  nlohmann::json notes = nlohmann::json::array();
  for (const auto& n : plan.notes) notes.push_back(n.text);
  return notes;
}

// Digest and answer are both built while p still owns the plan, because Put takes the pointer. The
// plan is stored before the answer is filled in, so a digest the user receives already has its
// plan in the session.
void answerCreatePlan(Session& session, std::shared_ptr<PendingPlan> p, editor::Response& res) {
  const std::string digest = digestOf(*p);
  nlohmann::json j = {{"kind", "create"},
                      {"digest", digest},
                      {"name", p->plan.flowName},
                      {"sys_id", p->plan.flowSysID},
                      {"text", apply::PlanText(p->plan, apply::Colour::Off)},
                      {"plan", nlohmann::json::parse(apply::PlanJSON(p->plan))},
                      {"notes", notesOf(p->plan)}};
  session.plans.Put(digest, std::move(p));
  answerJSON(res, 200, j);
}

// Reads the flow, turns it into a stamped definition and reviews def against that. Only a review
// that yields a plan is stored for HandleApply; errors, refusals and reviews without a plan leave
// session.plans untouched.
void planUpdate(ServerState& state, Session& session, const schema::FlowDef& def, editor::Response& res) {
  if (!util::IsSysID(def.SysID)) return AnswerError(res, 422, "sys_id must be a 32-character hex string");
  auto flow = fetchFlow(state, session, def.SysID);
  if (!flow) return AnswerError(res, InstanceErrorStatus(flow.error()), flow.error().message());
  auto p = std::make_shared<PendingPlan>();
  p->kind = PendingPlan::Kind::Update;
  // A fresh deadline, apart from the one inside fetchFlow: with the default 120 seconds, a slow
  // load does not shorten the 120 given to stamping and review.
  const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
  auto current = apply::StampedDefinitionCtx(ctx, session.client, **flow);
  if (!current) return AnswerError(res, InstanceErrorStatus(current.error()), current.error().message());
  p->current = std::move(*current);
  // This text is the record of what the user reviewed against. applyUpdate writes the definition
  // out again in the same way and compares the two, and digestOf includes it.
  p->currentText = schema::Write(*p->current);
  auto ids = apply::RandomIds();
  auto review = apply::ReviewUpdateCtx(ctx, session.client, **flow, *p->current, def, *ids);
  if (!review) {
    const bool conflict = review.error().Is(util::ErrorKind::Conflict);
    // A conflict means the flow is not as it was read, so the session's cached answer for it is
    // dropped too.
    if (conflict) session.cache.Forget(def.SysID);
    return AnswerError(res, conflict ? 409 : InstanceErrorStatus(review.error()), review.error().message());
  }
  // A refusal is a finished review, not a failure of the instance, so the diff goes along with the
  // reason and the user can see which changes were meant.
  if (review->refused) {
    return answerJSON(res, 422,
                      {{"error", "this update cannot be made: " + review->refused->message()},
                       {"text", apply::DiffText(review->diff, apply::Colour::Off)}});
  }
  // The review with the exact calls under each change, as --update --dry-run shows it.
  const apply::Plan* calls = review->plan ? &*review->plan : nullptr;
  const std::string text = review->diff.empty() ? "No changes. The flow matches the definition.\n"
                                                : apply::DiffText(review->diff, apply::Colour::Off, calls);
  nlohmann::json j = {{"kind", "update"},
                      {"digest", ""},
                      {"name", def.Name},
                      {"sys_id", def.SysID},
                      {"text", text},
                      {"plan", nlohmann::json::parse(apply::DiffJSON(review->diff, calls))},
                      {"notes", nlohmann::json::array()}};
  // Order matters here: the plan moves into p first, then the notes and the digest are read from
  // it, and Put takes p last. Without a plan, the digest and notes stay as set above.
  if (review->plan) {
    p->diff = std::move(review->diff);
    p->plan = std::move(*review->plan);
    j["notes"] = notesOf(p->plan);
    j["digest"] = digestOf(*p);
    session.plans.Put(j["digest"].get<std::string>(), std::move(p));
  }
  answerJSON(res, 200, j);
}

nlohmann::json leftBehindOf(const apply::ApplyOutcome& outcome) {
  nlohmann::json out = nlohmann::json::array();
  for (const auto& r : outcome.leftBehind) {
    out.push_back({{"table", r.table},
                   {"sys_id", r.sysID},
                   {"method", apply::MethodName(r.method)},
                   {"state", apply::LeftStateText(r.state)}});
  }
  return out;
}

// Writes a reviewed update only if the flow still reads as it did at review. The flow is loaded
// and stamped again, compared as text, and only then are the calls of the stored plan run.
void applyUpdate(ServerState& state, Session& session, const PendingPlan& p, editor::Response& res) {
  const std::string sysID = p.current->SysID;
  auto flow = fetchFlow(state, session, sysID);
  if (!flow) return AnswerError(res, InstanceErrorStatus(flow.error()), flow.error().message());
  const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
  auto now = apply::StampedDefinitionCtx(ctx, session.client, **flow);
  if (!now) return AnswerError(res, InstanceErrorStatus(now.error()), now.error().message());
  // Compares the whole written definition, so a difference anywhere in it stops the update with a
  // 409 before RunUpdateCtx is reached.
  if (schema::Write(*now) != p.currentText) {
    session.cache.Forget(sysID);
    return AnswerError(res, 409, "the flow changed on the instance since the plan was made; review it again");
  }
  // Runs under state.root and not under ctx, so the instance timeout that bounds the reads above
  // does not cut a series of writes short.
  auto run = apply::RunUpdateCtx(state.root, session.client, *now, p.plan,
                                 apply::BackupPlace{state.settings.backupHome, std::chrono::system_clock::now(), {}});
  // Cleared before the result is looked at, because a run that failed part way may still have
  // changed records. The whole cache goes, not just this flow's entry.
  session.cache.Clear();
  if (!run) return AnswerError(res, 500, run.error().message());
  const apply::ApplyOutcome& outcome = run->outcome;
  // Two kinds of failure are kept apart: no run result at all gave the 500 above, while a run
  // whose outcome failed gives 409 for a conflict and 502 otherwise, with the undo report, the
  // records left behind and the backup.
  if (!outcome.ok()) {
    return answerJSON(res, outcome.error->Is(util::ErrorKind::Conflict) ? 409 : 502,
                      {{"error", outcome.error->message()},
                       {"undo", apply::UndoReport(outcome)},
                       {"left_behind", leftBehindOf(outcome)},
                       {"backup", run->backup}});
  }
  const std::string& backup = run->backup;
  auto j = nlohmann::json::parse(apply::UpdateResultJSON(sysID, p.plan.flowName, p.diff, p.plan.calls.size(),
                                                         apply::DesignerURL(session.client.BaseURL(), sysID), backup));
  j["kind"] = "update";
  answerJSON(res, 200, j);
}

// Unlike applyUpdate, this reads nothing first: a create plan has no earlier state of a flow to
// compare with. The calls run under state.root, without the instance timeout, and the cache is
// cleared whatever the outcome.
void applyCreate(ServerState& state, Session& session, const PendingPlan& p, editor::Response& res) {
  const apply::ApplyOutcome outcome = apply::ApplyPlanCtx(state.root, session.client, p.plan);
  session.cache.Clear();
  if (!outcome.ok()) {
    return answerJSON(res, 502,
                      {{"error", outcome.error->message()},
                       {"undo", apply::UndoReport(outcome)},
                       {"left_behind", leftBehindOf(outcome)}});
  }
  auto j = nlohmann::json::parse(
      apply::CreateResultJSON(p.plan, apply::DesignerURL(session.client.BaseURL(), p.plan.flowSysID)));
  j["kind"] = "create";
  answerJSON(res, 200, j);
}

}  // namespace

// Needs a non-null session, as does HandleApply. The checked definition goes one of two ways, to
// planUpdate or to a create plan, and both end by keeping the plan under its digest for
// HandleApply.
void HandlePlan(ServerState& state, Session* session, const editor::Request& req, editor::Response& res) {
  // The definition, read and checked exactly as --validate does.
  schema::CheckResult check = schema::Check(req.body);
  if (!check.valid()) {
    return answerJSON(
        res, 422,
        {{"error", "the definition is not valid"}, {"validation", nlohmann::json::parse(editor::CheckJSON(check))}});
  }
  const schema::FlowDef& def = *check.def;  // a valid check read the document
  // An update needs both a sys_id and metadata; a definition with just one of them is planned as a
  // create.
  if (!def.SysID.empty() && def.Metadata) return planUpdate(state, *session, def, res);
  const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
  auto p = std::make_shared<PendingPlan>();
  auto ids = apply::RandomIds();
  auto plan = apply::PlanCreateCtx(ctx, session->client, def, *ids);
  if (!plan) return AnswerError(res, 422, plan.error().message());
  p->plan = std::move(*plan);
  answerCreatePlan(*session, std::move(p), res);
}

void HandleApply(ServerState& state, Session* session, const editor::Request& req, editor::Response& res) {
  // With exceptions off, malformed JSON gives a discarded value, which is not an object, so the
  // check below answers it with 400 as well. That check must test is_object before it looks up the
  // member.
  const auto body = nlohmann::json::parse(req.body, nullptr, false);
  if (!body.is_object() || !body.contains("digest") || !body["digest"].is_string()) {
    return AnswerError(res, 400, "the body must be a JSON object with the plan's digest");
  }
  // p holds the plan until the handler returns, so the references passed to applyUpdate and
  // applyCreate stay valid throughout the writes.
  auto p = session->plans.Take(body["digest"].get<std::string>());
  if (!p)
    return AnswerError(res, 404, "no reviewed plan has this digest (applied, replaced or signed out): review it again");
  if (p->kind == PendingPlan::Kind::Update) return applyUpdate(state, *session, *p, res);
  applyCreate(state, *session, *p, res);
}

}  // namespace serve
