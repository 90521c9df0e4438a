/*
 * Signs users in and out, reports their session, and checks it for the guarded routes. A sign-in
 * goes from the form through the address and allow-list checks to a client, which must list one
 * flow before the session store takes it over. The browser then holds the session id in a cookie
 * and receives the CSRF token in the JSON body. Later requests reach their handler through
 * CheckGuard, which finds the session by that cookie and, where the route asks for it, compares
 * the token with the request's header.
 */
#include <nlohmann/json.hpp>

#include "serve/handlers.h"
#include "serve/request_checks.h"
#include "sn/flow_list.h"
#include "sn/instance_url.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace serve {

namespace {

// What a sign-in form sends; every member a string.
struct SignIn {
  std::string instance, user, password, clientID, clientSecret;
};

// A sign-in form is a few short texts.
constexpr size_t kMaxSignInBody = 64 * 1024;

std::optional<SignIn> readSignIn(const std::string& body, editor::Response& res) {
  // Checked before parsing, so an oversized body costs no parse; the message shows 65536 / 1024 =
  // 64.
  if (body.size() > kMaxSignInBody) {
    AnswerError(res, 413, "a sign-in is at most " + std::to_string(kMaxSignInBody / 1024) + " KiB");
    return std::nullopt;
  }
  const nlohmann::json j = nlohmann::json::parse(body, nullptr, /*allow_exceptions=*/false);
  // With exceptions off, malformed text parses to a discarded value, which is not an object
  // either, so this one test covers both cases.
  if (!j.is_object()) {
    AnswerError(res, 400, "the body must be a JSON object");
    return std::nullopt;
  }
  SignIn s;
  const std::pair<const char*, std::string*> members[] = {{"instance", &s.instance},
                                                          {"user", &s.user},
                                                          {"password", &s.password},
                                                          {"client_id", &s.clientID},
                                                          {"client_secret", &s.clientSecret}};
  for (const auto& [name, into] : members) {
    auto it = j.find(name);
    // A missing or null member stays empty; HandleSignIn and clientFor decide which ones are
    // required.
    if (it == j.end() || it->is_null()) continue;
    if (!it->is_string()) {
      AnswerError(res, 400, std::string(name) + " must be a string");
      return std::nullopt;
    }
    *into = it->get<std::string>();
  }
  return s;
}

// The client the command line would build for the same credentials: OAuth2
// when a client id and secret are given, else Basic.
util::Result<sn::Client> clientFor(const Settings& settings, const SignIn& s, AuthKind& kind) {
  // A complete client pair wins even when a user and password were sent too.
  if (!s.clientID.empty() && !s.clientSecret.empty()) {
    kind = AuthKind::OAuth2;
    return sn::NewOAuthClient(s.instance, s.clientID, s.clientSecret, settings.clientOptions);
  }
  // Half a pair is an error rather than a fall back to Basic, so the user is not signed in by a
  // method they did not mean.
  if (!s.clientID.empty() || !s.clientSecret.empty()) {
    return util::Error("both client_id and client_secret are required for OAuth2");
  }
  if (s.user.empty()) {
    return util::Error("authentication required: user and password, or client_id and client_secret");
  }
  if (s.password.empty()) return util::Error("password required");
  kind = AuthKind::Basic;
  return sn::NewClient(s.instance, s.user, s.password, settings.clientOptions);
}

void writeSession(editor::Response& res, int status, const Session& s, std::chrono::seconds expiresIn,
                  std::chrono::seconds idle) {
  std::string body;
  {
    util::JsonWriter w(body);
    w.BeginObject();
    w.Key("instance");
    w.String(s.instance);
    w.Key("user");
    w.String(s.user);
    w.Key("auth");
    w.String(s.auth == AuthKind::OAuth2 ? "oauth2" : "basic");
    w.Key("csrf_token");
    w.String(s.csrfToken);
    w.Key("idle_seconds");
    w.Int(idle.count());
    w.Key("expires_in");
    w.Int(expiresIn.count());
    w.EndObject();
  }
  res.status = status;
  res.set_content(body, "application/json");
}

// HttpOnly keeps the id from the page's scripts, which use the CSRF token from the JSON body
// instead. To clear the cookie, the name and path must match those it was set with; Max-Age=0 then
// makes the browser drop it.
std::string cookie(const ServerState& state, const editor::Request& req, const std::string& value, bool clear) {
  std::string c = std::string(kSessionCookie) + "=" + value + "; Path=/; HttpOnly; SameSite=Strict";
  if (clear) c += "; Max-Age=0";
  if (ViaTls(state, req)) c += "; Secure";
  return c;
}

std::string sessionID(const editor::Request& req) {
  return CookieNamed(req.get_header_value("Cookie"), kSessionCookie);
}

}  // namespace

int InstanceErrorStatus(const util::Error& e) {
  if (e.Is(util::ErrorKind::Unauthorized)) return 401;
  if (e.Is(util::ErrorKind::NotFound)) return 404;
  if (e.Is(util::ErrorKind::DeadlineExceeded)) return 504;
  return 502;
}

std::optional<std::shared_ptr<Session>> CheckGuard(ServerState& state, Guard guard, const editor::Request& req,
                                                   editor::Response& res) {
  // A filled optional holding a null pointer: the request may go on without a session. An empty
  // optional means that an error has already been written.
  if (guard == Guard::None) return std::shared_ptr<Session>();
  auto s = state.sessions.Find(sessionID(req));
  if (!s) {
    AnswerError(res, 401, "not signed in");
    return std::nullopt;
  }
  if (guard == Guard::SessionAndToken &&
      !TokensEqual(req.get_header_value(std::string(kCsrfHeader).c_str()), s->csrfToken)) {
    AnswerError(res, 403, "missing or wrong " + std::string(kCsrfHeader));
    return std::nullopt;
  }
  // The shared pointer keeps the session alive for as long as the caller holds it, even if another
  // request signs it out meanwhile.
  return s;
}

void HandleGetSession(ServerState& state, Session* session, const editor::Request& req, editor::Response& res) {
  // Dereferences the session unchecked, so the route must be guarded by one.
  writeSession(res, 200, *session, state.sessions.ExpiresIn(sessionID(req)), state.settings.lifetime.idle);
}

void HandleSignIn(ServerState& state, Session*, const editor::Request& req, editor::Response& res) {
  // A new sign-in ends the session the browser had.
  if (const std::string old = sessionID(req); !old.empty()) state.sessions.End(old);
  // Counted before the form is read, so malformed attempts use up the limit too. The old session
  // has ended by now, whatever becomes of this attempt.
  if (!WithinLimit(state, state.signInLimit, req, res)) return;
  auto form = readSignIn(req.body, res);
  if (!form) return;
  if (form->instance.empty()) return AnswerError(res, 400, "instance is required");
  if (auto address = sn::CheckInstanceURL(form->instance); !address) {
    return AnswerError(res, 400, address.error().message());
  }
  // The allow-list check and the stored session both use this normalized address rather than the
  // text as typed.
  const std::string instance = sn::NormalizeInstanceURL(form->instance);
  if (!InstanceAllowed(state.settings, instance)) {
    return AnswerError(res, 403, "instance " + util::Quote(instance) + " is not in TAVRINE_SERVE_ALLOW");
  }
  AuthKind kind = AuthKind::Basic;
  auto client = clientFor(state.settings, *form, kind);
  if (!client) return AnswerError(res, 400, client.error().message());
  // One row proves the credentials before a session exists.
  const util::Context ctx = state.root.WithTimeout(state.settings.instanceTimeout);
  sn::FlowListQuery one;
  one.limit = 1;
  // The context derives from the server's root, so stopping the server cancels this call as well
  // as the timeout does. A failure leaves no session and sets no cookie.
  if (auto probe = sn::ListFlows(ctx, *client, one); !probe) {
    return AnswerError(res, InstanceErrorStatus(probe.error()), probe.error().message());
  }
  // An OAuth2 session has no user name from the form, so its client id stands in as the user.
  const std::string user = kind == AuthKind::OAuth2 ? form->clientID : form->user;
  const std::string& secret = kind == AuthKind::OAuth2 ? form->clientSecret : form->password;
  // The client moves into the session, so the probe has to come first.
  auto opened = state.sessions.Open(std::move(*client), instance, user, kind, secret);
  res.set_header("Set-Cookie", cookie(state, req, opened.id, false));
  // A session just opened has its whole absolute lifetime left, so the store need not be asked as
  // in HandleGetSession.
  writeSession(res, 201, *opened.session, state.settings.lifetime.absolute, state.settings.lifetime.idle);
}

void HandleSignOut(ServerState& state, Session*, const editor::Request& req, editor::Response& res) {
  // The id comes straight from the cookie, as the session pointer is not needed to end it.
  state.sessions.End(sessionID(req));
  res.set_header("Set-Cookie", cookie(state, req, "", true));
  res.status = 204;
}

}  // namespace serve
