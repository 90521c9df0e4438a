#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "apply/flow_diff.h"
#include "apply/plan.h"
#include "schema/flow_def.h"

namespace serve {

// A plan a user has reviewed and may apply: the calls exactly as shown, and
// for an update the flow as it was when the plan was made.
struct PendingPlan {
  enum class Kind { Create, Update } kind = Kind::Create;
  apply::Plan plan;
  apply::FlowDiff diff;
  std::optional<schema::FlowDef> current;  // update: the flow exported with identities
  std::string currentText;                 // update: the same as written, to see a later change
};

// One session's reviewed plans, by digest; each is taken once. Safe to use
// from several requests at once.
class PendingPlans {
 public:
  static constexpr size_t kMaxPlans = 8;  // beyond this, the oldest is dropped

  void Put(const std::string& digest, std::shared_ptr<PendingPlan> plan);
  // The plan with this digest, which is then forgotten; null for none.
  std::shared_ptr<PendingPlan> Take(const std::string& digest);

 private:
  std::mutex mu_;
  std::map<std::string, std::shared_ptr<PendingPlan>> plans_;
  std::map<std::string, unsigned long> order_;  // digest -> when put
  unsigned long counter_ = 0;
};

}  // namespace serve
