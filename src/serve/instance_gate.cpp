#include "serve/instance_gate.h"

#include <chrono>

namespace serve {

InstanceGate::Pass::~Pass() {
  if (gate_ == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(gate_->mu_);
    if (--gate_->inUse_[instance_] == 0) gate_->inUse_.erase(instance_);
  }
  gate_->freed_.notify_all();
}

util::Result<InstanceGate::Pass> InstanceGate::Enter(const util::Context& ctx, const std::string& instance) {
  std::unique_lock<std::mutex> lock(mu_);
  // The context is looked at between waits: it has no way to wake this one.
  while (inUse_[instance] >= perInstance_) {
    if (auto err = ctx.Err()) {
      if (inUse_[instance] == 0) inUse_.erase(instance);
      return err->Wrap("wait for the instance");
    }
    freed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  ++inUse_[instance];
  return Pass(this, instance);
}

}  // namespace serve
