#pragma once

#include <memory>
#include <optional>

#include "serve/routes.h"

namespace serve {

// The endpoints, one function each; ApiRoutes' table says which path and
// method each answers and what it needs before it runs (its Guard). On a route
// guarded by a session, `session` is the live session the request's cookie
// names; elsewhere it is null.
using Handler = void (*)(ServerState&, Session* session, const editor::Request&, editor::Response&);

void HandleOpenAPI(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleServerInfo(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleValidate(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleTemplate(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleGetSession(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleSignIn(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleSignOut(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleListFlows(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleFlowJSON(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleFlowView(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleFlowExport(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandlePlan(ServerState&, Session*, const editor::Request&, editor::Response&);
void HandleApply(ServerState&, Session*, const editor::Request&, editor::Response&);

// What a route needs before its handler runs: nothing, a live session (401
// otherwise), or a live session and its CSRF token in kCsrfHeader (403
// otherwise). State-changing requests also pass the same-origin check first
// (RefuseCrossOrigin), whatever their route.
enum class Guard { None, Session, SessionAndToken };

// Checks `guard` for the request; the session it found (null for
// Guard::None), or nothing after an error answer.
std::optional<std::shared_ptr<Session>> CheckGuard(ServerState& state, Guard guard, const editor::Request& req,
                                                   editor::Response& res);

// Whether the request reached the proxy in front over TLS (trusted only with
// TAVRINE_SERVE_TRUST_PROXY).
bool ViaTls(const ServerState& state, const editor::Request& req);

// The status an instance's failure is answered with: 401 when it refused the
// credentials, 404 when it has no such record, 504 when it did not answer in
// time, else 502.
int InstanceErrorStatus(const util::Error& e);

// A query parameter "true"/"false" (absent: false); nothing after an answer of 400.
std::optional<bool> BoolParam(const editor::Request& req, const char* name, editor::Response& res);

}  // namespace serve
