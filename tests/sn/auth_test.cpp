/*
 * Checks how requests to an instance are authorised, with a Basic header or with an OAuth2 token
 * that the client fetches by itself. The OAuth tests send a small table read through a real client
 * to a fake instance, then look at what the instance received. The token is fetched on the first
 * read and kept, so the count of token requests shows whether it was reused. Expiry is tested with
 * a clock that the test sets, without waiting.
 */
#include "sn/auth.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "fake_instance.h"
#include "sn/client.h"
#include "sn/table_query.h"
#include "support/test_support.h"

namespace {

using testsupport::StartSampleInstance;

// The two pairs also cover both lengths of padding: "admin:admin" is 11 bytes and ends in one "=",
// while the second pair is 19 bytes and ends in two.
TEST(BasicAuthTest, HeaderIsBase64OfUserColonPassword) {
  EXPECT_EQ(sn::BasicAuthHeader("admin", "admin"), "Basic YWRtaW46YWRtaW4=");
  EXPECT_EQ(sn::BasicAuthHeader("Aladdin", "open sesame"), "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

// A clock the test moves by hand.
struct ManualClock {
  // Shared with the function that fn() returns, so a change made here is seen by a client that
  // already holds the function, and the value lives as long as either of them.
  std::shared_ptr<std::atomic<int64_t>> seconds = std::make_shared<std::atomic<int64_t>>(0);
  sn::Clock fn() const {
    auto s = seconds;
    return [s] { return std::chrono::steady_clock::time_point(std::chrono::seconds(s->load())); };
  }
};

// The smallest read that needs authorisation. A failure to get a token comes back as the error of
// this read.
util::Status readFlow(const sn::Client& c) {
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), c, "sys_hub_flow", {{"sysparm_limit", "1"}});
  if (!rows) return rows.error();
  return {};
}

// A token is dropped 60 s before its end, so 3600 gives 3540. A lifetime of 30 s is too short for
// that margin and gives 15. Zero or a missing member gives 1740, as 1800 s would. 9223372037 s is
// the first whole second that no longer fits in 64-bit nanoseconds, so the cut to a year must come
// before any conversion to such a clock.
TEST(OAuthTest, TokenIsReusedUntilShortlyBeforeExpiry) {
  struct Case {
    int64_t expiresIn;
    int64_t reusedFor;
  } cases[] = {{3600, 3540},
               {30, 15},
               {0, 1740},
               {-1 /* member missing */, 1740},
               // Lifetimes too long for the clock are cut to a year.
               {9223372037, 365 * 86400 - 60},
               {INT64_MAX, 365 * 86400 - 60}};
  for (const auto& c : cases) {
    fake::Config cfg;
    cfg.tokenLifetime = c.expiresIn;
    auto inst = StartSampleInstance(cfg);
    ASSERT_TRUE(inst);
    ManualClock clock;
    auto opts = testsupport::TestClientOptions();
    opts.now = clock.fn();
    // The slash at the end checks that the token and table addresses are still built correctly
    // from such a base.
    auto client = sn::NewOAuthClient(inst->BaseURL() + "/", "tavrine-client", "tavrine-secret", opts);
    ASSERT_TRUE(readFlow(client).ok());
    EXPECT_EQ(inst->TokenRequestCount(), 1u);
    // One second before the limit the old token still serves; at the limit itself, below, a new
    // one is fetched.
    clock.seconds->store(c.reusedFor - 1);
    ASSERT_TRUE(readFlow(client).ok());
    EXPECT_EQ(inst->TokenRequestCount(), 1u) << "expires_in " << c.expiresIn;
    clock.seconds->store(c.reusedFor);
    ASSERT_TRUE(readFlow(client).ok());
    EXPECT_EQ(inst->TokenRequestCount(), 2u) << "expires_in " << c.expiresIn;
  }
}

TEST(OAuthTest, ConcurrentRequestsShareOneTokenRequest) {
  fake::Config cfg;
  // Keeps the first token request open long enough for the other threads to arrive while it is
  // running, which is the case under test.
  cfg.latency = std::chrono::milliseconds(50);
  auto inst = StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  auto client =
      sn::NewOAuthClient(inst->BaseURL(), "tavrine-client", "tavrine-secret", testsupport::TestClientOptions());
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      if (!readFlow(client).ok()) ++failures;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(inst->TokenRequestCount(), 1u);
  // The token request carries the client credentials as Basic auth and a form body.
  auto reqs = inst->Requests();
  ASSERT_FALSE(reqs.empty());
  EXPECT_EQ(reqs.front().path, "/oauth_token.do");
  EXPECT_EQ(reqs.front().authorization, sn::BasicAuthHeader("tavrine-client", "tavrine-secret"));
  EXPECT_EQ(reqs.back().authorization, "Bearer tok-1");
}

// In each case the read must fail with the token's error. The 1000-character body also shows that
// a long answer is cut to 300 characters before it goes into the message.
TEST(OAuthTest, TokenEndpointFailures) {
  struct Case {
    int status;
    std::string body;
    std::string want;
  } cases[] = {
      {401, std::string(1000, 'x'),
       "apply auth: OAuth2 token request failed (HTTP 401): " + std::string(300, 'x') + "..."},
      {200, R"({"token_type":"Bearer","expires_in":60})",
       "apply auth: OAuth2 token response missing access_token field"},
      {200, "not json", "apply auth: decode OAuth2 token response: "},
  };
  for (const auto& c : cases) {
    fake::Config cfg;
    cfg.tokenStatus = c.status;
    cfg.tokenBody = c.body;
    auto inst = StartSampleInstance(cfg);
    ASSERT_TRUE(inst);
    auto client =
        sn::NewOAuthClient(inst->BaseURL(), "tavrine-client", "tavrine-secret", testsupport::TestClientOptions());
    auto st = readFlow(client);
    ASSERT_FALSE(st.ok());
    // Only the start is compared, because the text after "decode OAuth2 token response: " comes
    // from the JSON parser.
    EXPECT_EQ(st.error().message().substr(0, c.want.size()), c.want);
    // The failed token request is the only request: nothing went to the table.
    EXPECT_TRUE(inst->TableRequests("sys_hub_flow").empty());
  }
}

// Here the instance itself rejects the secret, where the test above sets the status by hand.
TEST(OAuthTest, WrongCredentialsNeverReachTheTable) {
  auto inst = StartSampleInstance();
  ASSERT_TRUE(inst);
  auto client = sn::NewOAuthClient(inst->BaseURL(), "tavrine-client", "wrong", testsupport::TestClientOptions());
  auto st = readFlow(client);
  ASSERT_FALSE(st.ok());
  EXPECT_NE(st.error().message().find("OAuth2 token request failed (HTTP 401)"), std::string::npos);
  EXPECT_EQ(st.error().message().find("wrong"), std::string::npos);  // no secret in messages
}

}  // namespace
