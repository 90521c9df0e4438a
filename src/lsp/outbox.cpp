/*
 * Writes messages to the client under a lock that also guards the failure flag.
 */
#include "lsp/outbox.h"

#include "lsp/framing.h"
#include "lsp/json_rpc.h"

namespace lsp {

void Outbox::Send(const nlohmann::json& message) {
  // Built before locking, so other senders wait only for the write.
  const std::string text = MessageText(message);
  const std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return;
  if (!WriteFrame(out_, text)) failed_ = true;
}

bool Outbox::Failed() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return failed_;
}

}  // namespace lsp
