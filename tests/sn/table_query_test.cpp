/*
 * Sends single table queries to a fake instance and checks the address built, the retries after a
 * 429 answer and the error made from each kind of failure. The client's retryWait hook records the
 * requested delays instead of sleeping, so the tests run fast and can compare the exact waits. URL
 * building is also tested directly, without an instance.
 */
#include "sn/table_query.h"
#include "sn/table_query_detail.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

using testsupport::kFlow1;

struct QueryFixture : ::testing::Test {
  std::vector<std::chrono::seconds> waits;
  std::unique_ptr<fake::FakeInstance> inst;

  // Each call replaces the instance, so a test calls this once, before it changes tables or reads
  // the log. The hook captures the fixture, which therefore has to outlive the returned client.
  sn::Client client(fake::Config cfg = {}) {
    inst = testsupport::StartSampleInstance(cfg);
    auto opts = testsupport::TestClientOptions();
    opts.retryWait = [this](std::chrono::seconds d) { waits.push_back(d); };
    return sn::NewClient(inst->BaseURL(), "admin", "admin", opts);
  }
};

TEST_F(QueryFixture, BuildsTheUrlWithSortedEncodedParameters) {
  auto c = client();
  auto rows = sn::query<sn::SNFlow>(
      util::Context::Background(), c, "sys_hub_flow",
      {{"sysparm_query", std::string("sys_id=") + kFlow1 + "^ORsys_id=x,y"}, {"sysparm_limit", "1"}});
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].Name.Value, "Incident Escalation");
  // Parameters are sorted by name, not kept in the order given: the limit precedes the query here
  // although the call lists it second. In the value, "=", "^" and "," become %3D, %5E and %2C.
  EXPECT_EQ(inst->Requests().back().target,
            std::string("/api/now/table/sys_hub_flow?sysparm_display_value=all&"
                        "sysparm_exclude_reference_link=true&sysparm_limit=1&sysparm_query=sys_id%3D") +
                kFlow1 + "%5EORsys_id%3Dx%2Cy");
  EXPECT_EQ(inst->Requests().back().authorization, "Basic YWRtaW46YWRtaW4=");
}

TEST(TableURLTest, KeepsTheUrlsOwnParametersUnlessReplaced) {
  // The table path is appended to the text of the URL, so with a query in the
  // instance URL it lands inside the last parameter's value.
  auto url =
      sn::detail::buildTableURL("https://x.example.com/sub?sysparm_limit=9&b=2", "t", {{"sysparm_query", "a b"}});
  ASSERT_TRUE(url.ok());
  // The URL's limit of 9 survives because the call sets none. The appended path becomes part of
  // b's value, with its slashes encoded, and the space in the query turns into a plus sign.
  EXPECT_EQ(*url,
            "https://x.example.com/sub?b=2%2Fapi%2Fnow%2Ftable%2Ft&sysparm_display_value=all&"
            "sysparm_exclude_reference_link=true&sysparm_limit=9&sysparm_query=a+b");
}

TEST_F(QueryFixture, RetriesRateLimitedAnswers) {
  fake::Config cfg;
  cfg.rateLimitFirst = 1;
  auto c = client(cfg);
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), c, "sys_hub_flow", {});
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  // One refusal costs one wait of 2 seconds, followed by the request that succeeds.
  EXPECT_EQ(waits, std::vector<std::chrono::seconds>{std::chrono::seconds(2)});
  EXPECT_EQ(inst->TableRequests("sys_hub_flow").size(), 2u);
}

TEST_F(QueryFixture, GivesUpAfterThreeRateLimitedAnswers) {
  fake::Config cfg;
  cfg.rateLimitFirst = 3;
  auto c = client(cfg);
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), c, "sys_hub_flow", {});
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().apiStatus(), 429);
  EXPECT_EQ(rows.error().message(), "ServiceNow API error 429: {\"error\":{\"message\":\"Too many requests\"}}");
  // The wait grows by 2 seconds with each refusal. It also follows the third one, although no
  // fourth request is sent.
  EXPECT_EQ(waits, (std::vector<std::chrono::seconds>{std::chrono::seconds(2), std::chrono::seconds(4),
                                                      std::chrono::seconds(6)}));
  EXPECT_EQ(inst->TableRequests("sys_hub_flow").size(), 3u);
}

// The limit applies to the client as a whole: while one thread waits after a 429, requests of
// other threads on the same client have to wait too.
TEST_F(QueryFixture, ARateLimitedWaitHoldsBackTheClientsOtherRequests) {
  fake::Config cfg;
  cfg.rateLimitFirst = 1;
  inst = testsupport::StartSampleInstance(cfg);
  auto opts = testsupport::TestClientOptions();
  // The hook needs the client, but the client is built from options that already contain the hook.
  // The pointer closes that loop and is set before the first query can trigger a wait.
  const sn::Client* shared = nullptr;
  std::optional<std::thread> other;
  size_t sentDuringWait = 0;
  // While the refused request waits, another worker's request is started; it
  // must not be sent before the wait ends.
  opts.retryWait = [&](std::chrono::seconds d) {
    waits.push_back(d);
    other.emplace([&] { (void)sn::query<sn::SNFlow>(util::Context::Background(), *shared, "sys_hub_flow", {}); });
    // Gives the other thread ample time to send its request, so a count that is still 1 means that
    // it was held back.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sentDuringWait = inst->TableRequests("sys_hub_flow").size();
  };
  const sn::Client c = sn::NewClient(inst->BaseURL(), "admin", "admin", opts);
  shared = &c;
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), c, "sys_hub_flow", {});
  // Without a wait there is no thread to join. The join comes before the next ASSERT, since
  // returning with a joinable std::thread would end the whole program.
  ASSERT_TRUE(other);
  other->join();
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  EXPECT_EQ(sentDuringWait, 1u);  // the refused one only
  // The refused request, its retry and the other thread's request.
  EXPECT_EQ(inst->TableRequests("sys_hub_flow").size(), 3u);
  EXPECT_EQ(waits, std::vector<std::chrono::seconds>{std::chrono::seconds(2)});
}

TEST_F(QueryFixture, StatusHandling) {
  fake::Config cfg;
  cfg.tableStatus["sys_hub_flow"] = 500;  // answers a 2,000-byte body
  auto c = client(cfg);
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), c, "sys_hub_flow", {});
  ASSERT_FALSE(rows.ok());
  EXPECT_TRUE(rows.error().Is(util::ErrorKind::Api));
  EXPECT_EQ(rows.error().apiStatus(), 500);
  // The error keeps 500 bytes of the 2,000-byte body and adds "...", which makes 503.
  EXPECT_EQ(rows.error().apiBody().size(), 503u);
  EXPECT_EQ(rows.error().apiBody().substr(500), "...");
  // Only rate limiting is retried here; a 500 is returned at once.
  EXPECT_TRUE(waits.empty());

  auto missing = sn::query<sn::SNFlow>(util::Context::Background(), c, "no_such_table", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().Is(util::ErrorKind::NotFound));
  EXPECT_EQ(missing.error().message(), "not found (404)");

  // The table is still set to answer 500, so getting a 401 shows that the login is checked first.
  auto badLogin = sn::NewClient(inst->BaseURL(), "admin", "nope", testsupport::TestClientOptions());
  auto denied = sn::query<sn::SNFlow>(util::Context::Background(), badLogin, "sys_hub_flow", {});
  ASSERT_FALSE(denied.ok());
  EXPECT_EQ(denied.error().message(), "authentication failed (401)");
  EXPECT_TRUE(denied.error().Is(util::ErrorKind::Unauthorized));
}

TEST_F(QueryFixture, BodyCutOffIsAReadError) {
  fake::Config cfg;
  cfg.truncatedTables.insert("sys_hub_flow");
  auto c = client(cfg);
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), c, "sys_hub_flow", {});
  ASSERT_FALSE(rows.ok());
  // rfind with position 0 tests for a prefix; the text after it describes the broken transfer and
  // is left open.
  EXPECT_EQ(rows.error().message().rfind("read response: ", 0), 0u) << rows.error().message();
}

TEST_F(QueryFixture, EmptyResultAndBadJson) {
  auto c = client();
  inst->SetTable("empty_table", nlohmann::json::array());
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), c, "empty_table", {});
  ASSERT_TRUE(rows.ok());
  EXPECT_TRUE(rows->empty());

  // A bare number is not accepted where a field value belongs. The query puts "decode JSON: " in
  // front of the decoder's own message.
  inst->SetTable("numbers", nlohmann::json::parse(R"([{"sys_id": 12}])"));
  auto bad = sn::query<sn::SNFlow>(util::Context::Background(), c, "numbers", {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "decode JSON: DisplayValue: cannot unmarshal 12");
}

}  // namespace
