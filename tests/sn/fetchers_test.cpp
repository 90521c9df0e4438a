#include "sn/fetchers.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using testsupport::kFlow1;
const std::string kLatest = "7a1b2c3d4e5f60718293a4b5c6d7e8f9";
const std::string kMaster = "8b2c3d4e5f60718293a4b5c6d7e8f90a";

struct FetchersFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  std::optional<sn::Client> client;
  util::Context ctx = util::Context::Background();

  void start(fake::Config cfg = {}) {
    client.reset();
    inst = testsupport::StartSampleInstance(cfg);
    ASSERT_TRUE(inst);
    client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  }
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

TEST_F(FetchersFixture, EachFetcherSendsItsQuery) {
  start();
  const std::string f = kFlow1;
  ASSERT_TRUE(sn::FetchFlowCtx(ctx, *client, f).ok());
  ASSERT_TRUE(sn::FetchFlowSnapshotCtx(ctx, *client, kLatest).ok());
  ASSERT_TRUE(sn::FetchTriggersCtx(ctx, *client, f, "abc", {kLatest, "", kMaster}).ok());
  sn::FetchActionInstancesCtx(ctx, *client, f, {kLatest});
  ASSERT_TRUE(sn::FetchFlowInputsCtx(ctx, *client, f, kLatest).ok());
  ASSERT_TRUE(sn::FetchFlowOutputsCtx(ctx, *client, f, "").ok());
  ASSERT_TRUE(sn::FetchActionTypeDefinitionsCtx(ctx, *client, {"a", "b"}).ok());
  ASSERT_TRUE(sn::FetchActionInputsCtx(ctx, *client, {"a", "b"}).ok());

  EXPECT_EQ(queries("sys_hub_flow"), std::vector<std::string>{"sys_id=" + f + " limit=1"});
  EXPECT_EQ(queries("sys_hub_flow_snapshot"), std::vector<std::string>{"sys_id=" + kLatest + " limit=1"});
  EXPECT_EQ(queries("sys_hub_trigger_instance"),
            std::vector<std::string>{"flow=" + f + "^ORflow=" + kLatest + "^ORflow=" + kMaster + "^ORsys_id=abc"});
  const std::string steps = "flow=" + f + "^ORflow=" + kLatest + "^ORDERBYorder limit=500";
  EXPECT_EQ(queries("sys_hub_action_instance_v2"), std::vector<std::string>{steps});
  EXPECT_EQ(queries("sys_hub_action_instance"), std::vector<std::string>{steps});
  EXPECT_EQ(queries("sys_hub_flow_input"),
            std::vector<std::string>{"model_id=" + f + "^ORmodel_id=" + kLatest + "^ORDERBYorder"});
  EXPECT_EQ(queries("sys_hub_flow_output"), std::vector<std::string>{"model_id=" + f + "^ORDERBYorder"});
  EXPECT_EQ(queries("sys_hub_action_type_definition"), std::vector<std::string>{"sys_idINa,b"});
  EXPECT_EQ(queries("sys_hub_action_input"), std::vector<std::string>{"model_idINa,b^ORDERBYorder limit=500"});
}

TEST_F(FetchersFixture, SingleRecords) {
  start();
  auto missing = sn::FetchFlowCtx(ctx, *client, std::string(32, '0'));
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().Is(util::ErrorKind::NotFound));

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
  ASSERT_GE(actions.size(), 3u);
  EXPECT_EQ(actions.back().Name.Value, "Log");
  EXPECT_EQ(actions[actions.size() - 2].Name.Value, "Look Up Record (legacy row)");
  // This instance lacks the older sub-flow table (404): its rows are simply missing.
  auto subflows = sn::FetchSubFlowInstancesCtx(ctx, *client, kFlow1, {kLatest});
  EXPECT_EQ(subflows.size(), 1u);
  EXPECT_EQ(inst->TableRequests("sys_hub_sub_flow_instance").size(), 1u);
}

TEST_F(FetchersFixture, IdListsAreBatched) {
  start();
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) ids.push_back("id" + std::to_string(i));
  ASSERT_TRUE(sn::FetchActionTypeDefinitionsCtx(ctx, *client, ids).ok());
  ASSERT_TRUE(sn::FetchActionOutputsCtx(ctx, *client, ids).ok());
  auto sizes = [&](const std::string& table) {
    std::vector<size_t> out;
    for (const auto& q : queries(table)) out.push_back(std::count(q.begin(), q.end(), ',') + 1);
    return out;
  };
  EXPECT_EQ(sizes("sys_hub_action_type_definition"), (std::vector<size_t>{100, 20}));
  EXPECT_EQ(sizes("sys_hub_action_output"), (std::vector<size_t>{50, 50, 20}));
  EXPECT_TRUE(sn::FetchActionInputsCtx(ctx, *client, {}).ok());
  EXPECT_TRUE(inst->TableRequests("sys_hub_action_input").empty());
}

TEST_F(FetchersFixture, AFailingBatchFailsTheWholeFetch) {
  fake::Config cfg;
  cfg.queryStatus["id50,"] = 500;  // only the second batch holds id50 first
  start(cfg);
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) ids.push_back("id" + std::to_string(i));
  auto rows = sn::FetchActionInputsCtx(ctx, *client, ids);
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error().apiStatus(), 500);
  EXPECT_EQ(inst->TableRequests("sys_hub_action_input").size(), 2u);
}

}  // namespace
