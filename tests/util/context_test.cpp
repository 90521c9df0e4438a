/*
 * Checks that cancelling a context ends one derived from it, that a timeout ends a context by
 * itself, and that wrapping an error adds text without losing its kind or API details.
 */
#include "util/context.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(ContextTest, CancelReachesDerivedContexts) {
  auto root = util::Context::Background().WithCancel();
  auto child = root.WithTimeout(std::chrono::hours(1));
  EXPECT_FALSE(child.Done());
  // The child's own timeout is an hour away, so only the root's cancellation can end it here.
  root.Cancel();
  ASSERT_TRUE(child.Err().has_value());
  EXPECT_TRUE(child.Err()->Is(util::ErrorKind::Cancelled));
  EXPECT_EQ(child.Err()->message(), "context canceled");
}

TEST(ContextTest, DeadlinePasses) {
  auto ctx = util::Context::Background().WithTimeout(std::chrono::milliseconds(20));
  EXPECT_FALSE(ctx.Done());
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(ctx.Done());
  EXPECT_TRUE(ctx.Err()->Is(util::ErrorKind::DeadlineExceeded));
}

TEST(ErrorTest, WrappingKeepsKindAndApiDetails) {
  // Each Wrap puts its text in front, so the last one added is read first.
  auto e = util::Error::Api(429, "slow down").Wrap("HTTP request").Wrap("fetch flow record");
  EXPECT_EQ(e.message(), "fetch flow record: HTTP request: ServiceNow API error 429: slow down");
  EXPECT_TRUE(e.Is(util::ErrorKind::Api));
  EXPECT_EQ(e.apiStatus(), 429);
  EXPECT_EQ(e.apiBody(), "slow down");
  EXPECT_TRUE(util::ErrNotFound().Wrap("x").Is(util::ErrorKind::NotFound));
}

}  // namespace
