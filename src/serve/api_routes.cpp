/*
 * Binds the HTTP API to its handlers from one table, and holds some of the handlers and the
 * request checks they share. AddApiRoutes turns each path into a regular expression and wraps its
 * handler so that CheckGuard runs first; a catch-all added last answers the remaining paths under
 * the prefix. The checks that can refuse a request write the error into the response themselves,
 * so a caller must return at once when one does.
 */
#include <regex>

#include "schema/template.h"
#include "editor/check.h"
#include "serve/handlers.h"
#include "serve/request_checks.h"
#include "util/json_writer.h"

namespace serve {

namespace {

enum class Reach { Everywhere, AppOnly };  // AppOnly: 404 with --public

struct ApiRoute {
  const char* method;
  const char* path;  // as the OpenAPI document names it, below kApiPrefix
  Reach reach;
  Guard guard;
  Handler handler;
};

// Every endpoint, in the order they are matched ("/export" before "{view}").
constexpr ApiRoute kRoutes[] = {
    {"GET", "/openapi.json", Reach::Everywhere, Guard::None, HandleOpenAPI},
    {"GET", "/server", Reach::Everywhere, Guard::None, HandleServerInfo},
    {"POST", "/validate", Reach::Everywhere, Guard::None, HandleValidate},
    {"GET", "/templates/{type}", Reach::Everywhere, Guard::None, HandleTemplate},
    {"GET", "/session", Reach::AppOnly, Guard::Session, HandleGetSession},
    {"POST", "/session", Reach::AppOnly, Guard::None, HandleSignIn},
    {"DELETE", "/session", Reach::AppOnly, Guard::SessionAndToken, HandleSignOut},
    {"GET", "/flows", Reach::AppOnly, Guard::Session, HandleListFlows},
    {"GET", "/flows/{sys_id}", Reach::AppOnly, Guard::Session, HandleFlowJSON},
    {"GET", "/flows/{sys_id}/export", Reach::AppOnly, Guard::Session, HandleFlowExport},
    {"GET", "/flows/{sys_id}/{view}", Reach::AppOnly, Guard::Session, HandleFlowView},
    {"POST", "/plan", Reach::AppOnly, Guard::SessionAndToken, HandlePlan},
    {"POST", "/apply", Reach::AppOnly, Guard::SessionAndToken, HandleApply},
};

// ApiRoutes and AddApiRoutes both ask this, so the endpoints listed are the ones served.
bool reaches(const ApiRoute& r, Mode mode) { return r.reach == Reach::Everywhere || mode == Mode::App; }

// The library's pattern for a path: each "{name}" one path segment, captured.
std::string pattern(const char* path) {
  // Static, so compiled once. /flows/{sys_id}/{view} becomes /api/v1/flows/([^/]+)/([^/]+), whose
  // groups reach handlers as req.matches[1] and [2]; the dot in /openapi.json is escaped to match
  // only itself.
  static const std::regex param(R"(\{[a-z_]+\})");
  std::string escaped = std::string(kApiPrefix) + std::regex_replace(path, std::regex(R"(\.)"), "\\.");
  return std::regex_replace(escaped, param, "([^/]+)");
}

// State-changing methods: the same-origin check and the CSRF token apply.
bool changesState(const std::string& method) { return method != "GET" && method != "HEAD" && method != "OPTIONS"; }

}  // namespace

void AnswerError(editor::Response& res, int status, const std::string& message) {
  std::string body;
  {
    util::JsonWriter w(body);
    w.BeginObject();
    w.Key("error");
    w.String(message);
    w.EndObject();
  }
  res.status = status;
  res.set_content(body + "\n", "application/json");
}

std::vector<RouteName> ApiRoutes(Mode mode) {
  std::vector<RouteName> out;
  for (const auto& r : kRoutes) {
    if (reaches(r, mode)) out.push_back({r.method, r.path});
  }
  return out;
}

void AddApiRoutes(editor::Routes& http, ServerState& state) {
  for (const auto& r : kRoutes) {
    // An endpoint left out here falls through to the catch-all below and gets its 404.
    if (!reaches(r, state.settings.mode)) continue;
    const Handler h = r.handler;
    const Guard guard = r.guard;
    // Runs per request, after this function has returned: state is held by reference and must
    // outlive the routes, while handler and guard are copied.
    auto run = [&state, h, guard](const editor::Request& req, editor::Response& res) {
      auto session = CheckGuard(state, guard, req, res);
      if (session) h(state, session->get(), req, res);
    };
    const std::string p = pattern(r.path);
    const std::string method = r.method;
    // The table uses just these three methods; an entry with another one would be listed by
    // ApiRoutes but not registered here.
    if (method == "GET") http.Get(p, run);
    if (method == "POST") http.Post(p, run);
    if (method == "DELETE") http.Delete(p, run);
  }
  // Whatever else is asked under the API is not there, in JSON.
  const std::string rest = std::string(kApiPrefix) + "(/.*)?";
  auto missing = [](const editor::Request&, editor::Response& res) { AnswerError(res, 404, "not found"); };
  // Added after the table because the first match wins; earlier, it would hide the endpoints. The
  // pattern takes /api/v1 and anything below it, but not /api/v1x.
  http.Get(rest, missing);
  http.Post(rest, missing);
  http.Put(rest, missing);
  http.Patch(rest, missing);
  http.Delete(rest, missing);
}

// True means that the request was refused and the 403 is already in res.
bool RefuseCrossOrigin(const ServerState& state, const editor::Request& req, editor::Response& res) {
  if (!changesState(req.method)) return false;
  // A check of a document changes nothing and may come from anywhere that can
  // reach the server (a script, an editor plug-in).
  if (req.path == std::string(kApiPrefix) + "/validate") return false;
  // Behind a trusted proxy the browser's host is the one the proxy names; the
  // Host header then names this server's own address.
  const bool forwarded = state.settings.trustProxy && req.has_header("X-Forwarded-Host");
  // The forwarded host counts only with trustProxy set, since a client can send that header
  // itself.
  const std::string host = req.get_header_value(forwarded ? "X-Forwarded-Host" : "Host");
  if (SameOrigin(host, req.get_header_value("Origin"), req.get_header_value("Referer"))) return false;
  AnswerError(res, 403, "cross-origin request refused: Origin or Referer must name this server");
  return true;
}

// Tells three cases apart: an absent parameter is false, true or false is taken literally, and
// anything else, such as 1 or TRUE, gives nullopt with a 400 already answered. Callers must test
// for nullopt before reading the value.
std::optional<bool> BoolParam(const editor::Request& req, const char* name, editor::Response& res) {
  if (!req.has_param(name)) return false;
  const std::string v = req.get_param_value(name);
  if (v == "true") return true;
  if (v == "false") return false;
  AnswerError(res, 400, std::string(name) + " must be true or false");
  return std::nullopt;
}

bool WithinLimit(ServerState& state, RateLimit& limit, const editor::Request& req, editor::Response& res) {
  std::chrono::seconds retryAfter{0};
  const std::string client =
      ClientKey(req.remote_addr, req.get_header_value("X-Forwarded-For"), state.settings.trustProxy);
  // A refusal uses retryAfter twice, as a header for programs and in the message for people.
  if (limit.Allow(client, retryAfter)) return true;
  res.set_header("Retry-After", std::to_string(retryAfter.count()));
  AnswerError(res, 429, "too many requests; try again in " + std::to_string(retryAfter.count()) + " s");
  return false;
}

// Without trustProxy this is false whatever the header says.
bool ViaTls(const ServerState& state, const editor::Request& req) {
  return state.settings.trustProxy && req.get_header_value("X-Forwarded-Proto") == "https";
}

void HandleOpenAPI(ServerState&, Session*, const editor::Request&, editor::Response& res) {
  res.set_content(std::string(OpenAPIDocument()), "application/json");
}

void HandleServerInfo(ServerState& state, Session*, const editor::Request&, editor::Response& res) {
  std::string body;
  {
    util::JsonWriter w(body);
    w.BeginObject();
    w.Key("mode");
    w.String(state.settings.mode == Mode::Public ? "public" : "app");
    w.Key("version");
    w.String(state.settings.version);
    w.EndObject();
  }
  res.set_content(body, "application/json");
}

void HandleValidate(ServerState& state, Session*, const editor::Request& req, editor::Response& res) {
  // In app mode the limit is not even consulted, so these requests use up nothing of it.
  if (state.settings.mode == Mode::Public && !WithinLimit(state, state.validateLimit, req, res)) return;
  res.set_content(editor::CheckDocument(req.body), "application/json");
}

void HandleTemplate(ServerState&, Session*, const editor::Request& req, editor::Response& res) {
  const std::string type = req.matches[1];
  if (type != "flow" && type != "subflow") {
    AnswerError(res, 404, "no template " + type + " (flow or subflow)");
    return;
  }
  // An empty name= is present and is passed on as it is; the default covers only a missing one.
  const std::string name = req.has_param("name") ? req.get_param_value("name") : "My Flow";
  res.set_content(schema::GenerateTemplate(type, name), "application/yaml; charset=utf-8");
}

}  // namespace serve
