#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "editor/address.h"
#include "editor/assets.h"
#include "editor/httplib_server.h"
#include "editor/request_limit.h"
#include "util/error.h"

namespace editor {

// How much one server takes on at once and how long it waits for a client.
struct ServeLimits {
  size_t maxBody = kMaxRequestBody;
  size_t workers = 8;  // requests answered at once; the rest wait their turn
  std::chrono::seconds readTimeout{10};
  std::chrono::seconds writeTimeout{30};
  std::chrono::seconds keepAlive{5};
};

// The Content-Security-Policy of the pages: nothing inline but styles (the
// code editor sets them), nothing from elsewhere, never in a frame.
inline constexpr std::string_view kPagePolicy =
    "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    "frame-ancestors 'none'; base-uri 'none'; form-action 'none'";

// Headers every answer carries: nothing is sniffed, framed, cached or loaded
// from elsewhere.
void SecureHeaders(httplib::Response& res, std::string_view policy = kPagePolicy);

// A plain-text answer.
void AnswerText(httplib::Response& res, int status, const std::string& text);

// The page file served at `path` ("/" is "/index.html"), or null.
const Asset* FindAsset(std::span<const Asset> assets, std::string_view path);

// A web server on one listen address that answers only requests whose Host
// header names that address (HostAllowed; 421 otherwise), sets SecureHeaders
// on every answer, reads at most `maxBody` of a body (413) and answers on a
// fixed pool of workers. Routes are added to Http() before Start().
class WebHost {
 public:
  WebHost(ListenAddress address, ServeLimits limits = {});
  ~WebHost();  // stops serving
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  httplib::Server& Http();
  // Runs after the Host check, before the routes; true when it answered.
  using Gate = std::function<bool(const httplib::Request&, httplib::Response&)>;
  void SetGate(Gate gate);
  // The policy every answer carries (the development server loosens it).
  void SetPolicy(std::string policy);

  // Binds the address and serves on a background thread.
  util::Status Start();
  // The port bound (the system's pick when the address said 0).
  int Port() const;
  const ListenAddress& Address() const;
  // The address to open in a browser: "http://127.0.0.1:3000/".
  std::string URL() const;
  // Stops serving and waits for the requests in progress; safe to call twice.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace editor
