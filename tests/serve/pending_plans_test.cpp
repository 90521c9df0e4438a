// A session's reviewed plans: each is applied at most once, and a session
// that keeps planning without applying holds only its latest few.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serve/pending_plans.h"

namespace {

std::shared_ptr<serve::PendingPlan> planNamed(const std::string& name) {
  auto p = std::make_shared<serve::PendingPlan>();
  p->plan.flowName = name;
  return p;
}

std::string digest(size_t n) { return "digest-" + std::to_string(n); }

TEST(PendingPlansTest, APlanIsTakenOnce) {
  serve::PendingPlans plans;
  plans.Put(digest(1), planNamed("one"));
  auto taken = plans.Take(digest(1));
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->plan.flowName, "one");
  EXPECT_EQ(plans.Take(digest(1)), nullptr);
  EXPECT_EQ(plans.Take(digest(2)), nullptr);
}

// Planned again, a plan counts as new; beyond the limit the oldest goes.
TEST(PendingPlansTest, TheOldestIsDroppedBeyondTheLimit) {
  serve::PendingPlans plans;
  for (size_t n = 1; n <= serve::PendingPlans::kMaxPlans; ++n) plans.Put(digest(n), planNamed(digest(n)));
  plans.Put(digest(1), planNamed("again"));
  plans.Put(digest(100), planNamed("newest"));
  EXPECT_EQ(plans.Take(digest(2)), nullptr);
  auto again = plans.Take(digest(1));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->plan.flowName, "again");
  for (size_t n = 3; n <= serve::PendingPlans::kMaxPlans; ++n) EXPECT_NE(plans.Take(digest(n)), nullptr) << n;
  EXPECT_NE(plans.Take(digest(100)), nullptr);
}

}  // namespace
