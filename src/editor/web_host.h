#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "editor/address.h"
#include "editor/assets.h"
#include "editor/http_message.h"
#include "editor/http_routes.h"
#include "editor/memory_budget.h"
#include "editor/request_limit.h"
#include "util/error.h"

namespace editor {

// How much one server takes on at once and how long it waits for a client.
// Connections are served by one event loop, so a client that is slow or
// silent holds a connection, never a worker: a worker takes a request only
// once it has arrived whole.
struct ServeLimits {
  size_t maxBody = kMaxRequestBody;
  size_t workers = 8;  // requests answered at once; the rest wait their turn
  // The whole request head (request line and headers) arrives within this,
  // however it is cut into pieces.
  std::chrono::milliseconds headDeadline{10'000};
  // A body arrives at this rate at least, counted after the grace.
  size_t minBodyRate = 32 * 1024;  // bytes a second
  std::chrono::milliseconds bodyGrace{10'000};
  // An idle kept-alive connection is closed after this, or at once when
  // connections run short.
  std::chrono::milliseconds keepAlive{5'000};
  std::chrono::milliseconds writeTimeout{30'000};
  size_t maxConnections = 512;
  size_t perAddress = 32;  // connections from one address; 0: no cap
  MemoryBudget::Limits memory;
};

// The client a request's memory share counts against: by default the peer's
// address; behind a trusted proxy, the one it forwards.
using ClientOf = std::function<std::string(std::string_view peer, std::string_view forwardedFor)>;

// The Content-Security-Policy of the pages: nothing inline but styles (the
// code editor sets them), nothing from elsewhere, never in a frame.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// Headers every answer carries: nothing is sniffed, framed, cached or loaded
// from elsewhere.
void SecureHeaders(Response& res, std::string_view policy = kPagePolicy);

// A plain-text answer.
void AnswerText(Response& res, int status, const std::string& text);

// The page file served at `path` ("/" is "/index.html"), or null.
const Asset* FindAsset(std::span<const Asset> assets, std::string_view path);

// A web server on one listen address that answers only requests whose Host
// header names that address (HostAllowed; 421 otherwise), sets SecureHeaders
// on every answer, reads at most `maxBody` of a body (413), holds requests to
// the memory budget (503 or 429 with Retry-After) and answers on a fixed pool
// of workers. Routes are added to Http() before Start().
class WebHost {
 public:
  WebHost(ListenAddress address, ServeLimits limits = {});
  ~WebHost();  // stops serving
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  Routes& Http();
  // Runs after the Host check, before the routes; true when it answered.
  using Gate = std::function<bool(const Request&, Response&)>;
  void SetGate(Gate gate);
  // The policy every answer carries (the development server loosens it).
  void SetPolicy(std::string policy);
  void SetClientOf(ClientOf clientOf);

  // Binds the address and serves on a background thread.
  util::Status Start();
  // The port bound (the system's pick when the address said 0).
  int Port() const;
  const ListenAddress& Address() const;
  // The address to open in a browser: "http://127.0.0.1:3000/".
  std::string URL() const;
  // Stops serving and waits for the requests in progress; safe to call twice.
  void Stop();
  // The memory requests hold now (for tests and benchmarks).
  size_t MemoryInUse() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace editor
