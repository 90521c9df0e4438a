/*
 * Charges requests against a shared byte total and a count of large bodies per client. Take
 * records the charge in a Share, and releasing or destroying the Share returns it through give. A
 * Share points at its budget, so the budget must outlive it.
 */
#include "editor/memory_budget.h"

#include "platform/os.h"

namespace editor {

namespace {

// Once this much was held, the heap's free memory is given back when the last
// request lets go, so that a burst does not leave the server at its peak.
constexpr size_t kReturnAfter = 32u << 20;

}  // namespace

MemoryBudget::Share& MemoryBudget::Share::operator=(Share&& o) noexcept {
  if (this != &o) {
    Release();
    // Emptying the source's pointer ensures that the charge is returned once.
    budget_ = std::exchange(o.budget_, nullptr);
    client_ = std::move(o.client_);
    bytes_ = o.bytes_;
    large_ = o.large_;
  }
  return *this;
}

void MemoryBudget::Share::Release() {
  if (budget_ == nullptr) return;
  std::exchange(budget_, nullptr)->give(client_, bytes_, large_);
}

MemoryBudget::Verdict MemoryBudget::Take(const std::string& client, size_t bodyBytes, Share& into) {
  // By default a 256 KiB body is charged 2 MiB and counts as large.
  const size_t bytes = bodyBytes * limits_.workFactor;
  const bool large = bodyBytes >= limits_.largeBody;
  std::lock_guard<std::mutex> lock(mu_);
  if (large && largeByClient_[client] >= limits_.perClient) return Verdict::ClientBusy;
  if (inUse_ + bytes > limits_.totalBytes) {
    // The lookup above may have created a zero entry; removing it keeps refused clients out of the
    // map.
    if (large && largeByClient_[client] == 0) largeByClient_.erase(client);
    return Verdict::ServerBusy;
  }
  inUse_ += bytes;
  if (inUse_ > peakSinceIdle_) peakSinceIdle_ = inUse_;
  if (large) ++largeByClient_[client];
  into.Release();
  into.budget_ = this;
  into.client_ = client;
  into.bytes_ = bytes;
  into.large_ = large;
  return Verdict::Granted;
}

size_t MemoryBudget::InUse() {
  std::lock_guard<std::mutex> lock(mu_);
  return inUse_;
}

void MemoryBudget::give(const std::string& client, size_t bytes, bool large) {
  bool returnMemory = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    inUse_ -= bytes;
    if (large) {
      auto it = largeByClient_.find(client);
      if (it != largeByClient_.end() && --it->second == 0) largeByClient_.erase(it);
    }
    if (inUse_ == 0) {
      returnMemory = peakSinceIdle_ >= kReturnAfter;
      peakSinceIdle_ = 0;
    }
  }
  // Called after the lock is dropped, so other requests need not wait for it.
  if (returnMemory) platform::ReturnFreeMemory();
}

}  // namespace editor
