#pragma once

#include <memory>
#include <optional>

#include "serve/routes.h"

namespace serve {

// The endpoints, one function each; ApiRoutes' table says which path and
// method each answers.
using Handler = void (*)(ServerState&, const httplib::Request&, httplib::Response&);

void HandleOpenAPI(ServerState&, const httplib::Request&, httplib::Response&);
void HandleServerInfo(ServerState&, const httplib::Request&, httplib::Response&);
void HandleValidate(ServerState&, const httplib::Request&, httplib::Response&);
void HandleTemplate(ServerState&, const httplib::Request&, httplib::Response&);
void HandleGetSession(ServerState&, const httplib::Request&, httplib::Response&);
void HandleSignIn(ServerState&, const httplib::Request&, httplib::Response&);
void HandleSignOut(ServerState&, const httplib::Request&, httplib::Response&);
void HandleListFlows(ServerState&, const httplib::Request&, httplib::Response&);
void HandleFlowJSON(ServerState&, const httplib::Request&, httplib::Response&);
void HandleFlowView(ServerState&, const httplib::Request&, httplib::Response&);
void HandleFlowExport(ServerState&, const httplib::Request&, httplib::Response&);
void HandlePlan(ServerState&, const httplib::Request&, httplib::Response&);
void HandleApply(ServerState&, const httplib::Request&, httplib::Response&);

// The live session the request's cookie names, or an answer of 401 and null.
std::shared_ptr<Session> RequireSession(ServerState& state, const httplib::Request& req, httplib::Response& res);

// Whether the request reached the proxy in front over TLS (trusted only with
// TAVRINE_SERVE_TRUST_PROXY).
bool ViaTls(const ServerState& state, const httplib::Request& req);

// The status an instance's failure is answered with: 401 when it refused the
// credentials, 404 when it has no such record, 504 when it did not answer in
// time, else 502.
int InstanceErrorStatus(const util::Error& e);

// A query parameter "true"/"false" (absent: false); nothing after an answer of 400.
std::optional<bool> BoolParam(const httplib::Request& req, const char* name, httplib::Response& res);

}  // namespace serve
