#pragma once

#include <memory>
#include <string>

#include "serve/settings.h"
#include "util/error.h"

namespace serve {

// The team server (--serve): the API under /api/v1/ and the pages. Every
// answer passes the Host check; state-changing requests also the same-origin
// check and, with a session, the CSRF token.
class Server {
 public:
  explicit Server(Settings settings);
  ~Server();  // stops serving
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds the address and serves on a background thread.
  util::Status Start();
  int Port() const;
  // The address to open in a browser: "http://127.0.0.1:8080/".
  std::string URL() const;
  // Stops serving, cancels what is asked of instances, waits for the requests
  // in progress; safe to call twice.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace serve
