#pragma once

#include <chrono>
#include <span>
#include <string>

#include "editor/address.h"
#include "editor/assets.h"
#include "editor/request_limit.h"
#include "editor/web_host.h"
#include "serve/allow_list.h"
#include "serve/clock.h"
#include "serve/sessions.h"
#include "sn/client.h"

namespace serve {

// App: sign-in, the instance's flows and every page. Public (--public): the
// landing page, the reference, the playground and the templates only; no
// sessions, nothing stored.
enum class Mode { App, Public };

// Where the pages come from: compiled in, or (--dev) a Vite dev server.
enum class PageSource { Embedded, DevServer };

// The Vite dev server --dev forwards page requests to, unless
// TAVRINE_SERVE_VITE names another loopback address.
inline constexpr const char* kDefaultDevServer = "http://127.0.0.1:5173";

// Flows fetched at once from one instance, across sessions
// (TAVRINE_SERVE_FETCHES). Each fetch of a flow runs up to 6 requests side by
// side, so 4 keep a team's server within 24 requests in flight to one
// instance, the load of a few people using the command line at once, however
// many sessions ask. Sessions of one user share a fetch under way and take
// no place of their own; users of their own queue for the places, so 50 of
// them opening flows at once wait about 13 fetches' time.
// bench/serve_bench shows both, and what lifting the bound gives.
inline constexpr size_t kFetchesPerInstance = 4;
inline constexpr size_t kMaxFetchesPerInstance = 64;

struct Settings {
  editor::ListenAddress address;
  Mode mode = Mode::App;
  PageSource pages = PageSource::Embedded;
  std::span<const editor::Asset> assets;  // the embedded pages
  std::string devServer = kDefaultDevServer;
  // The instances that may be signed in to. Empty on a loopback server not
  // behind a proxy: any.
  AllowList allowList;
  // TAVRINE_SERVE_TRUST_PROXY=1: a TLS proxy in front sets X-Forwarded-Proto
  // and X-Forwarded-For, and the server believes them (Secure cookies, the
  // client a rate limit counts).
  bool trustProxy = false;
  sn::ClientOptions clientOptions;  // CA trust and test settings of every instance client
  std::string version;
  Clock now = SteadyClock();
  SessionLifetime lifetime;
  int validatePerMinute = 30;  // per client, in public mode
  int signInsPerMinute = 10;   // per client: the server is no way to guess passwords fast
  size_t fetchesPerInstance = kFetchesPerInstance;
  std::chrono::seconds instanceTimeout{120};  // one answer that asks the instance
  // Requests answered at once. Most of them wait on an instance, some for
  // their turn at it, so there are enough that pages still load meanwhile.
  size_t workers = 64;
  // The deadlines and bounds of connections and of the memory requests hold.
  editor::ServeLimits limits;
  // Where updates keep their backups (<home>/.tavrine/backups); empty: the
  // home directory of the user running the server.
  std::string backupHome;
};

// Whether a session may be opened for `instance` (an address already checked).
bool InstanceAllowed(const Settings& s, const std::string& instance);

}  // namespace serve
