#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <ostream>

namespace lsp {

// The way to the client: each message written whole and flushed, one at a
// time, from whichever thread sends it. Once a write fails (the client has
// gone) nothing more is written and Failed() says so.
class Outbox {
 public:
  explicit Outbox(std::ostream& out) : out_(out) {}
  void Send(const nlohmann::json& message);
  bool Failed() const;

 private:
  std::ostream& out_;
  mutable std::mutex mutex_;
  bool failed_ = false;
};

}  // namespace lsp
