#include <charconv>
#include <optional>
#include <sstream>

#include "apply/record_stamps.h"
#include "convert/export_document.h"
#include "model/load_flow.h"
#include "model/flow_json.h"
#include "render/views.h"
#include "serve/handlers.h"
#include "sn/flow_list.h"
#include "util/json_writer.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace serve {

namespace {

// A whole-number query parameter, or `fallback` when absent; nothing after an
// answer of 400.
std::optional<int> intParam(const editor::Request& req, const char* name, int fallback, editor::Response& res) {
  if (!req.has_param(name)) return fallback;
  const std::string v = req.get_param_value(name);
  int n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) {
    AnswerError(res, 400, std::string(name) + " must be a whole number");
    return std::nullopt;
  }
  return n;
}

std::string listJSON(const sn::FlowListPage& page, const sn::FlowListQuery& q) {
  std::string out;
  util::JsonWriter w(out);
  w.BeginObject();
  w.Key("flows");
  w.BeginArray();
  for (const auto& r : page.rows) {
    w.BeginObject();
    const std::pair<const char*, const std::string*> texts[] = {
        {"sys_id", &r.sysID}, {"name", &r.name}, {"type", &r.type}, {"status", &r.status}};
    for (const auto& [k, v] : texts) {
      w.Key(k);
      w.String(*v);
    }
    w.Key("active");
    w.Bool(r.active);
    const std::pair<const char*, const std::string*> more[] = {
        {"scope", &r.scope}, {"scope_id", &r.scopeID}, {"updated_on", &r.updatedOn}, {"updated_by", &r.updatedBy}};
    for (const auto& [k, v] : more) {
      w.Key(k);
      w.String(*v);
    }
    w.EndObject();
  }
  w.EndArray();
  w.Key("limit");
  w.Int(q.limit);
  w.Key("offset");
  w.Int(q.offset);
  w.Key("more");
  w.Bool(page.more);
  w.EndObject();
  w.Flush();
  return out;
}

// The flow the path names, built as the show command builds it: from the
// session's cache while fresh, else fetched (one of a few at once per
// instance); with `afresh`, always fetched, loaded so. Nothing after an error answer.
std::shared_ptr<const model::Flow> flowFor(ServerState& state, Session* session, const editor::Request& req,
                                           editor::Response& res, bool inputs,
                                           const std::optional<model::LoadOptions>& afresh = std::nullopt) {
  const std::string sysID = req.matches[1];
  if (!util::IsSysID(sysID)) {
    AnswerError(res, 400, "sys_id must be a 32-character hex string, got " + util::Quote(sysID));
    return nullptr;
  }
  const std::string key = sysID + (inputs ? "+inputs" : "");
  auto fetch = [&]() -> FlowCache::FlowResult {
    const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
    auto pass = state.instances.Enter(ctx, session->instance);
    if (!pass) return pass.error();
    // The views show what could be read, as the show command does; they carry no warnings.
    auto loaded = model::LoadFlowCtx(
        ctx, session->client, sysID,
        afresh ? *afresh : model::LoadOptions(model::Gaps::Allowed, inputs ? sn::ActionIO::Fetch : sn::ActionIO::Skip));
    if (!loaded) return loaded.error();
    return std::shared_ptr<const model::Flow>(std::move(loaded->flow));
  };
  // A fetch under way for another session signed in as the same user is
  // joined rather than repeated.
  auto shared = [&] { return state.fetches.Share(session->signedInAs + '\n' + key, fetch); };
  auto flow = afresh ? fetch() : session->cache.FlowOrFetch(key, shared);
  if (!flow) {
    AnswerError(res, InstanceErrorStatus(flow.error()), flow.error().message());
    return nullptr;
  }
  return *flow;
}

}  // namespace

void HandleListFlows(ServerState& state, Session* session, const editor::Request& req, editor::Response& res) {
  sn::FlowListQuery q;
  q.nameContains = req.get_param_value("q");
  q.type = req.get_param_value("type");
  q.scopeID = req.get_param_value("scope");
  if (req.has_param("active")) {
    auto active = BoolParam(req, "active", res);
    if (!active) return;
    q.active = *active;
  }
  auto limit = intParam(req, "limit", 20, res);
  if (!limit) return;
  auto offset = intParam(req, "offset", 0, res);
  if (!offset) return;
  q.limit = *limit;
  q.offset = *offset;
  if (auto st = sn::CheckFlowListQuery(q); !st) return AnswerError(res, 400, st.error().message());

  const std::string key = q.nameContains + '\n' + q.type + '\n' + q.scopeID + '\n' +
                          (q.active ? (*q.active ? "1" : "0") : "") + '\n' + std::to_string(q.limit) + '\n' +
                          std::to_string(q.offset);
  if (auto cached = session->cache.List(key)) return res.set_content(*cached, "application/json");
  const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
  auto page = sn::ListFlows(ctx, session->client, q);
  if (!page) return AnswerError(res, InstanceErrorStatus(page.error()), page.error().message());
  std::string body = listJSON(*page, q);
  session->cache.PutList(key, body);
  res.set_content(body, "application/json");
}

void HandleFlowJSON(ServerState& state, Session* session, const editor::Request& req, editor::Response& res) {
  auto inputs = BoolParam(req, "inputs", res);
  if (!inputs) return;
  auto flow = flowFor(state, session, req, res, *inputs);
  if (!flow) return;
  std::ostringstream out;
  model::WriteFlowJSON(*flow, out);
  res.set_content(out.str(), "application/json");
}

void HandleFlowView(ServerState& state, Session* session, const editor::Request& req, editor::Response& res) {
  const std::string name = req.matches[2];
  const std::optional<render::View> view = render::ViewNamed(name);
  if (!view || *view == render::View::Full) return AnswerError(res, 404, "no view " + util::Quote(name));
  auto inputs = BoolParam(req, "inputs", res);
  if (!inputs) return;
  auto values = BoolParam(req, "values", res);
  if (!values) return;
  auto flow = flowFor(state, session, req, res, *inputs);
  if (!flow) return;
  std::ostringstream out;
  render::WriteView(out, *flow, *view, render::Options{.ShowInputs = *inputs, .ShowValues = *values, .Color = false});
  res.set_content(out.str(),
                  *view == render::View::Yaml ? "application/yaml; charset=utf-8" : "text/plain; charset=utf-8");
}

void HandleFlowExport(ServerState& state, Session* session, const editor::Request& req, editor::Response& res) {
  auto withUUID = BoolParam(req, "with_uuid", res);
  if (!withUUID) return;
  // An export is read afresh and whole, as the command's is: a part that
  // could not be read fails it rather than go missing from the document.
  // With identities it names the records an update may write, with stamps
  // read now, so it is read from the flow's own records.
  auto flow = flowFor(state, session, req, res, false,
                      *withUUID ? model::WorkingCopyOptions() : model::LoadOptions(model::Gaps::Refused));
  if (!flow) return;
  // The stamps are read afresh: the cached flow may be older than a minute.
  const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
  auto exported = apply::ExportDocumentCtx(
      ctx, session->client, *flow, *withUUID ? convert::ExportForm::WithIdentities : convert::ExportForm::Clean);
  if (!exported) return AnswerError(res, InstanceErrorStatus(exported.error()), exported.error().message());
  const convert::ExportedDocument& doc = *exported;
  for (const auto& n : doc.notes) res.set_header("X-Tavrine-Warning", convert::NoteText(n));
  const std::string sysID = req.matches[1];
  res.set_header("Content-Disposition", "attachment; filename=\"flow-" + sysID + ".yaml\"");
  res.set_content(doc.text, "application/yaml; charset=utf-8");
}

}  // namespace serve
