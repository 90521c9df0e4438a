/*
 * Keeps each plan and its put number in two maps under the same digest, which must gain and lose
 * keys together under the mutex.
 */
#include "serve/pending_plans.h"

#include <algorithm>

namespace serve {

void PendingPlans::Put(const std::string& digest, std::shared_ptr<PendingPlan> plan) {
  std::lock_guard<std::mutex> lock(mu_);
  plans_[digest] = std::move(plan);
  // A digest put again gets a new number, so it counts as the newest.
  order_[digest] = ++counter_;
  while (plans_.size() > kMaxPlans) {
    auto oldest = std::min_element(order_.begin(), order_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    plans_.erase(oldest->first);
    order_.erase(oldest);
  }
}

std::shared_ptr<PendingPlan> PendingPlans::Take(const std::string& digest) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = plans_.find(digest);
  if (it == plans_.end()) return nullptr;
  auto plan = std::move(it->second);
  plans_.erase(it);
  order_.erase(digest);
  return plan;
}

}  // namespace serve
