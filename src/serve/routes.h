#pragma once

#include <string>

#include "editor/http_routes.h"
#include "serve/api.h"
#include "serve/flow_cache.h"
#include "serve/in_flight.h"
#include "serve/instance_gate.h"
#include "serve/rate_limit.h"
#include "serve/sessions.h"
#include "serve/settings.h"
#include "util/context.h"

namespace serve {

// What the routes of one server share.
struct ServerState {
  explicit ServerState(Settings s)
      : settings(std::move(s)),
        sessions(settings.now, settings.lifetime),
        validateLimit(settings.validatePerMinute, settings.now),
        signInLimit(settings.signInsPerMinute, settings.now),
        instances(settings.fetchesPerInstance),
        root(util::Context::Background().WithCancel()) {}

  Settings settings;
  SessionStore sessions;
  RateLimit validateLimit;
  RateLimit signInLimit;
  InstanceGate instances;
  // Fetches of a flow, shared while they run by the sessions signed in as
  // the same user of the same instance (Session::signedInAs): a team opening
  // one flow at once asks the instance once per user.
  InFlight<FlowCache::FlowResult> fetches;
  util::Context root;  // cancelled when the server stops
};

// Whether the request's client may go ahead under `limit`; answers 429 with
// Retry-After when not.
bool WithinLimit(ServerState& state, RateLimit& limit, const editor::Request& req, editor::Response& res);

// Adds the API's routes for the mode, then a JSON 404 for any other path
// under kApiPrefix.
void AddApiRoutes(editor::Routes& http, ServerState& state);

// Adds the pages: the embedded files or the dev server's, the page paths of
// the mode, and 404 for everything else.
void AddPageRoutes(editor::Routes& http, ServerState& state);

// Refuses a state-changing request from another origin (403), after the Host
// check; true when it answered.
bool RefuseCrossOrigin(const ServerState& state, const editor::Request& req, editor::Response& res);

// A JSON error answer: {"error": message}.
void AnswerError(editor::Response& res, int status, const std::string& message);

}  // namespace serve
