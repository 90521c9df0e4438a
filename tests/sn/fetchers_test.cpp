/*
 * Calls the flow fetchers against a fake instance and judges them by the rows they return and by
 * the requests the instance logged. Each test starts its own instance through the fixture, with
 * failures set in the config beforehand or tables replaced afterwards, then reads the log back per
 * table. Nothing clears that log, so request counts and query lists cover everything sent since
 * start().
 */
#include "sn/fetchers.h"

#include <gtest/gtest.h>

#include "fake_instance.h"
#include "sn/table_query.h"
#include "support/test_support.h"

namespace {

using testsupport::kFlow1;
// Passed as snapshot ids next to the flow's own id; the three values differ, so an expected query
// shows which one went where.
const std::string kLatest = "7a1b2c3d4e5f60718293a4b5c6d7e8f9";
const std::string kMaster = "8b2c3d4e5f60718293a4b5c6d7e8f90a";

struct FetchersFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  // Optional because a client can only be built once start() knows the instance's base URL.
  std::optional<sn::Client> client;
  util::Context ctx = util::Context::Background();

  // The config has to be complete before this call, since the instance is created from it here.
  void start(fake::Config cfg = {}) {
    // On a second call the old client goes first, before the assignment below destroys the
    // instance it talks to.
    client.reset();
    inst = testsupport::StartSampleInstance(cfg);
    ASSERT_TRUE(inst);
    client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  }
  // Turns each logged request for a table into one comparable string, in log order, such as
  // "sys_id=abc limit=1". The limit part appears only when the request carried one, so a plain
  // query also proves that no limit was sent.
  std::vector<std::string> queries(const std::string& table) {
    std::vector<std::string> out;
    for (const auto& r : inst->TableRequests(table)) {
      std::string q = r.params.count("sysparm_query") ? r.params.at("sysparm_query") : "<none>";
      if (r.params.count("sysparm_limit")) q += " limit=" + r.params.at("sysparm_limit");
      out.push_back(q);
    }
    return out;
  }
};

// Empty ids must leave no trace in a query: the "" between kLatest and kMaster adds no bare
// "flow=" term to the trigger query, and the outputs call with "" asks by the flow id alone.
TEST_F(FetchersFixture, EachFetcherSendsItsQuery) {
  start();
  const std::string f = kFlow1;
  ASSERT_TRUE(sn::FetchFlowCtx(ctx, *client, f).ok());
  ASSERT_TRUE(sn::FetchFlowSnapshotCtx(ctx, *client, kLatest).ok());
  ASSERT_TRUE(sn::FetchTriggersCtx(ctx, *client, f, "abc", {kLatest, "", kMaster}).ok());
  // This fetcher returns plain rows, so there is no ok() to assert; the queries checked below show
  // that it ran.
  sn::FetchActionInstancesCtx(ctx, *client, f, {kLatest});
  ASSERT_TRUE(sn::FetchFlowInputsCtx(ctx, *client, f, kLatest).ok());
  ASSERT_TRUE(sn::FetchFlowOutputsCtx(ctx, *client, f, "").ok());
  ASSERT_TRUE(sn::FetchActionTypeDefinitionsCtx(ctx, *client, {"a", "b"}).ok());
  ASSERT_TRUE(sn::FetchActionInputsCtx(ctx, *client, {"a", "b"}).ok());

  EXPECT_EQ(queries("sys_hub_flow"), std::vector<std::string>{"sys_id=" + f + " limit=1"});
  EXPECT_EQ(queries("sys_hub_flow_snapshot"), std::vector<std::string>{"sys_id=" + kLatest + " limit=1"});
  EXPECT_EQ(queries("sys_hub_trigger_instance"),
            std::vector<std::string>{"flow=" + f + "^ORflow=" + kLatest + "^ORflow=" + kMaster + "^ORsys_id=abc"});
  // One call reads both step tables with the same query. The limit of 500 is the page size, and a
  // single entry per table means that the first page was short.
  const std::string steps = "flow=" + f + "^ORflow=" + kLatest + "^ORDERBYorder limit=500";
  EXPECT_EQ(queries("sys_hub_action_instance_v2"), std::vector<std::string>{steps});
  EXPECT_EQ(queries("sys_hub_action_instance"), std::vector<std::string>{steps});
  EXPECT_EQ(queries("sys_hub_flow_input"),
            std::vector<std::string>{"model_id=" + f + "^ORmodel_id=" + kLatest + "^ORDERBYorder"});
  EXPECT_EQ(queries("sys_hub_flow_output"), std::vector<std::string>{"model_id=" + f + "^ORDERBYorder"});
  EXPECT_EQ(queries("sys_hub_action_type_definition"), std::vector<std::string>{"sys_idINa,b"});
  // Inputs are read in pages and so carry a limit, unlike the type definitions above.
  EXPECT_EQ(queries("sys_hub_action_input"), std::vector<std::string>{"model_idINa,b^ORDERBYorder limit=500"});
}

// A missing record means different things to the two fetchers: for a flow it is a NotFound error,
// for a snapshot a successful result holding no value.
TEST_F(FetchersFixture, SingleRecords) {
  start();
  auto missing = sn::FetchFlowCtx(ctx, *client, std::string(32, '0'));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().Is(util::ErrorKind::NotFound));

  // An empty id is answered without asking the instance, as the empty request log shows.
  auto none = sn::FetchFlowSnapshotCtx(ctx, *client, "");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
  EXPECT_TRUE(inst->TableRequests("sys_hub_flow_snapshot").empty());
  auto absent = sn::FetchFlowSnapshotCtx(ctx, *client, std::string(32, '1'));
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->has_value());
}

TEST_F(FetchersFixture, TwoGenerationsAreBothReadAndFailuresSkipped) {
  start();
  // Both generations: the _v2 rows first, duplicates kept.
  auto actions = sn::FetchActionInstancesCtx(ctx, *client, kFlow1, {kLatest});
  // The rows are checked from the end, so the test does not depend on how many _v2 rows the sample
  // holds; this guard keeps the index size() - 2 in range.
  ASSERT_GE(actions.size(), 3u);
  EXPECT_EQ(actions.back().Name.Value, "Log");
  EXPECT_EQ(actions[actions.size() - 2].Name.Value, "Look Up Record (legacy row)");
  // This instance lacks the older sub-flow table (404): its rows are simply missing.
  auto subflows = sn::FetchSubFlowInstancesCtx(ctx, *client, kFlow1, {kLatest});
  EXPECT_EQ(subflows.size(), 1u);
  // The absent table is still asked, exactly once: a 404 is not retried.
  EXPECT_EQ(inst->TableRequests("sys_hub_sub_flow_instance").size(), 1u);
}

// Long id lists are split over several requests, with a batch size that depends on the fetcher:
// 120 ids go out as 100 + 20 for type definitions and as 50 + 50 + 20 for outputs.
TEST_F(FetchersFixture, IdListsAreBatched) {
  start();
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) ids.push_back("id" + std::to_string(i));
  ASSERT_TRUE(sn::FetchActionTypeDefinitionsCtx(ctx, *client, ids).ok());
  ASSERT_TRUE(sn::FetchActionOutputsCtx(ctx, *client, ids).ok());
  // Counts the ids in each request by its commas, which occur only between ids: 99 commas mean 100
  // ids.
  auto sizes = [&](const std::string& table) {
    std::vector<size_t> out;
    for (const auto& q : queries(table)) out.push_back(std::count(q.begin(), q.end(), ',') + 1);
    return out;
  };
  EXPECT_EQ(sizes("sys_hub_action_type_definition"), (std::vector<size_t>{100, 20}));
  EXPECT_EQ(sizes("sys_hub_action_output"), (std::vector<size_t>{50, 50, 20}));
  // An empty id list succeeds without sending a request.
  EXPECT_TRUE(sn::FetchActionInputsCtx(ctx, *client, {}).ok());
  EXPECT_TRUE(inst->TableRequests("sys_hub_action_input").empty());
}

// Batches of 50 put id0 to id49 in the first request and id50 to id99 in the second. The first
// batch succeeds, yet its rows are not returned once the second one fails.
TEST_F(FetchersFixture, AFailingBatchFailsTheWholeFetch) {
  fake::Config cfg;
  cfg.queryStatus["id50,"] = 500;  // only the second batch holds id50 first
  start(cfg);
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) ids.push_back("id" + std::to_string(i));
  auto rows = sn::FetchActionInputsCtx(ctx, *client, ids);
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().apiStatus(), 500);
  // Two requests, not three: the 500 is not retried, and id100 to id119 are no longer asked for.
  EXPECT_EQ(inst->TableRequests("sys_hub_action_input").size(), 2u);
}

// Rows of one step table, all stored under `flow`, ordered 1..n.
nlohmann::json stepRows(int n, const std::string& prefix, const std::string& flow = kFlow1) {
  nlohmann::json rows = nlohmann::json::array();
  for (int i = 1; i <= n; ++i) {
    const std::string id = prefix + std::to_string(i);
    // ui_id repeats the id, so a decoded row reveals its table and its position: "new1200" is the
    // last of 1200 rows with the prefix "new". The order is text, like the other fields.
    rows.push_back({{"sys_id", id}, {"flow", flow}, {"ui_id", id}, {"order", std::to_string(i)}});
  }
  return rows;
}

// A page shorter than the limit ends a read. So 1200 rows take pages of 500, 500 and 200, while
// exactly 500 rows need a second, empty page to show that nothing follows.
TEST_F(FetchersFixture, FullPagesAreFollowedByTheNextPage) {
  start();
  inst->SetTable("sys_hub_action_instance_v2", stepRows(1200, "new"));
  inst->SetTable("sys_hub_action_instance", stepRows(500, "old"));
  // Built by hand because inputs are looked up by model_id, which stepRows does not set.
  nlohmann::json inputs = nlohmann::json::array();
  for (int i = 1; i <= 501; ++i)
    inputs.push_back({{"sys_id", "in" + std::to_string(i)}, {"model_id", "m"}, {"order", std::to_string(i)}});
  inst->SetTable("sys_hub_action_input", inputs);

  sn::TableFailures failures;
  auto steps = sn::FetchActionInstancesCtx(ctx, *client, kFlow1, {}, &failures);
  EXPECT_TRUE(failures.empty());
  ASSERT_EQ(steps.size(), 1700u);
  // ASSERT ends the test at the first row out of place instead of reporting up to 1200 of them.
  for (size_t i = 0; i < 1200; ++i) ASSERT_EQ(steps[i].UIID.Value, "new" + std::to_string(i + 1));
  EXPECT_EQ(steps[1200].UIID.Value, "old1");
  EXPECT_EQ(steps.back().UIID.Value, "old500");
  auto inputRows = sn::FetchActionInputsCtx(ctx, *client, {"m"});
  ASSERT_TRUE(inputRows.ok());
  EXPECT_EQ(inputRows->size(), 501u);

  // The request log: the first request of each read exactly as a single read
  // sends it, then the same query from the next offset until a page is short.
  auto offsets = [&](const std::string& table) {
    std::vector<std::string> out;
    for (const auto& r : inst->TableRequests(table)) {
      out.push_back(r.params.count("sysparm_offset") ? r.params.at("sysparm_offset") : "first");
    }
    return out;
  };
  EXPECT_EQ(offsets("sys_hub_action_instance_v2"), (std::vector<std::string>{"first", "500", "1000"}));
  EXPECT_EQ(offsets("sys_hub_action_instance"), (std::vector<std::string>{"first", "500"}));
  EXPECT_EQ(offsets("sys_hub_action_input"), (std::vector<std::string>{"first", "500"}));
  const std::string steps0 = "flow=" + std::string(kFlow1) + "^ORDERBYorder limit=500";
  EXPECT_EQ(queries("sys_hub_action_instance_v2"), std::vector<std::string>(3, steps0));
  // The four are the query, the limit and the two parameters added to each table request; an
  // offset of 0 would make a fifth.
  EXPECT_EQ(inst->TableRequests("sys_hub_action_instance_v2").front().params.size(), 4u);
}

// Guards against an endless read when the server ignores the offset and keeps answering with the
// first page.
TEST_F(FetchersFixture, PagingStopsWhenPagesNeverComeBackShort) {
  fake::Config cfg;
  cfg.ignoreOffsetTables.insert("sys_hub_flow_logic_instance_v2");
  start(cfg);
  // Three rows against a limit of two keep that repeated page full, so it never counts as the last
  // one.
  inst->SetTable("sys_hub_flow_logic_instance_v2", stepRows(3, "loop"));
  // Pages of two rows keep the hundred requests cheap.
  auto rows =
      sn::queryAllPages<sn::SNFlowLogic>(ctx, *client, "sys_hub_flow_logic_instance_v2",
                                         {{"sysparm_query", "flow=" + std::string(kFlow1)}, {"sysparm_limit", "2"}});
  // Reaching the page cap is an error; the rows read so far are not passed off as the whole table.
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().message(),
            "more than 100 pages of 2 rows from sys_hub_flow_logic_instance_v2; stopped reading");
  EXPECT_EQ(inst->TableRequests("sys_hub_flow_logic_instance_v2").size(), size_t{sn::kMaxPages});
}

TEST_F(FetchersFixture, StepTableFailuresAreReportedExceptAMissingTable) {
  fake::Config cfg;
  cfg.tableStatus = {
      {"sys_hub_action_instance_v2", 403}, {"sys_hub_action_instance", 500}, {"sys_hub_flow_logic_instance_v2", 401}};
  start(cfg);
  sn::TableFailures failures;
  // With both generations failing there are no rows, and only the failure list tells this apart
  // from a flow without actions.
  EXPECT_TRUE(sn::FetchActionInstancesCtx(ctx, *client, kFlow1, {}, &failures).empty());
  sn::FetchFlowLogicCtx(ctx, *client, kFlow1, {}, &failures);
  // This instance has no older sub-flow table: a 404 is no failure.
  sn::FetchSubFlowInstancesCtx(ctx, *client, kFlow1, {}, &failures);
  // The calls append to the same list in the order they read: two entries from the actions, one
  // from the flow logic, none from the sub-flows.
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].table, "sys_hub_action_instance_v2");
  EXPECT_EQ(failures[0].error.apiStatus(), 403);
  EXPECT_EQ(failures[1].table, "sys_hub_action_instance");
  EXPECT_EQ(failures[1].error.apiStatus(), 500);
  EXPECT_EQ(failures[2].table, "sys_hub_flow_logic_instance_v2");
  EXPECT_EQ(failures[2].error.message(), "authentication failed (401)");
}

}  // namespace
