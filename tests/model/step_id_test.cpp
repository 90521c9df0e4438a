/*
 * A step id is a full lower-case UUID at the start of the text, and the result is its length or 0.
 */
#include "model/step_id.h"

#include <gtest/gtest.h>

namespace {

TEST(MatchStepIdTest, LowerCaseUuidAtStart) {
  EXPECT_EQ(model::MatchStepID("4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13.Record"), 36u);
  EXPECT_EQ(model::MatchStepID("4B1F9C52-7d3e-4a8b-9c61-2e5f8d0a7b13"), 0u);
  EXPECT_EQ(model::MatchStepID("4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b1"), 0u);
  EXPECT_EQ(model::MatchStepID("subflow.x"), 0u);
}

}  // namespace
