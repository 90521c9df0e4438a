#pragma once

#include <memory>
#include <span>
#include <string>

#include "editor/address.h"
#include "editor/assets.h"
#include "editor/request_limit.h"
#include "editor/web_host.h"
#include "util/error.h"

namespace editor {

// The editor's web server: the page's files, the checks of a document
// (POST /api/check) and the starter templates (GET /api/template?type=flow
// or subflow). It answers only requests whose Host header names the address
// it serves (HostAllowed) and reads at most kMaxRequestBody of a body.
class Server {
 public:
  Server(ListenAddress address, std::span<const Asset> assets, ServeLimits limits = {});
  ~Server();  // stops serving
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the address and serves on a background thread.
  util::Status Start();
  // The port bound (the system's pick when the address said 0).
  int Port() const;
  // The address to open in a browser: "http://127.0.0.1:3000/".
  std::string URL() const;
  // Stops serving and waits for the requests in progress; safe to call twice.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace editor
