#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "util/context.h"
#include "util/error.h"

namespace serve {

// Bounds the flows fetched at once from one instance, whatever the sessions
// asking, so that a busy team does not set off the instance's rate limit.
class InstanceGate {
 public:
  explicit InstanceGate(size_t perInstance) : perInstance_(perInstance) {}

  // Holds one place for an instance while it lives.
  class Pass {
   public:
    Pass(InstanceGate* gate, std::string instance) : gate_(gate), instance_(std::move(instance)) {}
    Pass(Pass&& o) noexcept : gate_(std::exchange(o.gate_, nullptr)), instance_(std::move(o.instance_)) {}
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    Pass& operator=(Pass&&) = delete;
    ~Pass();

   private:
    InstanceGate* gate_;
    std::string instance_;
  };

  // Waits for a place; fails when `ctx` ends first.
  util::Result<Pass> Enter(const util::Context& ctx, const std::string& instance);

 private:
  size_t perInstance_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::map<std::string, size_t> inUse_;
};

}  // namespace serve
