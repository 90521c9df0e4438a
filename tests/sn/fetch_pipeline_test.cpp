/*
 * Runs the whole fetch of a flow against a fake instance and checks the data, the requests made,
 * the progress reports and the warnings. The fetch goes through five stages: the flow record, its
 * parts, their inputs and outputs, the processing, and the definitions. The tests make single
 * tables fail to show which failures end the fetch and which only cost rows and leave a warning.
 * Others cancel it midway. A test calls start() before fetch(), since start() creates both the
 * instance and the client.
 */
#include "sn/fetch_pipeline.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "fake_instance.h"
#include "sn/processflow.h"
#include "support/test_support.h"

namespace {

using testsupport::kFlow1;

// The client is declared after the instance and so is destroyed before it, the same order that
// start() keeps by hand.
struct PipelineFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  std::optional<sn::Client> client;
  // Collects over the whole test and is not cleared by start(), so a test that checks the text
  // should start only once.
  std::ostringstream warnings;

  // May be called again within a test to change the configuration; each call replaces both the
  // instance and the client.
  void start(fake::Config cfg = {}, bool tls = false, bool oauth = false) {
    client.reset();  // closes its connections before the old instance stops
    inst = testsupport::StartSampleInstance(cfg, tls);
    ASSERT_TRUE(inst);
    client = oauth ? sn::NewOAuthClient(inst->BaseURL(), "tavrine-client", "tavrine-secret",
                                        testsupport::TestClientOptions())
                   : sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  }
  util::Result<sn::FlowData> fetch(sn::ActionIO io = sn::ActionIO::Skip, const sn::ProgressFunc& progress = nullptr,
                                   util::Context ctx = util::Context::Background()) {
    return sn::FetchAllCtx(ctx, *client, kFlow1, io, progress, warnings);
  }
};

TEST_F(PipelineFixture, FetchesSampleFlowOverTlsWithOAuth) {
  fake::Config cfg;
  cfg.latency = std::chrono::milliseconds(30);  // makes the concurrent requests overlap
#ifdef _WIN32
  // Returns from the test here, before start() would ask for a TLS instance.
  GTEST_SKIP() << testsupport::kNoTlsServer;
#endif
  start(cfg, /*tls=*/true, /*oauth=*/true);
  std::vector<std::string> progress;
  // The list is compared whole, so a stage reported twice, left out or out of order fails the
  // test.
  auto data = fetch(sn::ActionIO::Fetch, [&](int stage, int total, const std::string& msg) {
    progress.push_back(std::to_string(stage) + "/" + std::to_string(total) + " " + msg);
  });
  ASSERT_TRUE(data.ok()) << data.error().message();
  EXPECT_EQ(progress,
            (std::vector<std::string>{"1/5 Fetching flow record...", "2/5 Fetching steps, triggers, logic, snapshot...",
                                      "3/5 Fetching inputs, outputs, variables...", "4/5 Processing flow structure...",
                                      "5/5 Fetching action type + logic definitions..."}));
  EXPECT_EQ(data->Flow->Name.Value, "Incident Escalation");
  ASSERT_TRUE(data->Snapshot);
  EXPECT_EQ(data->Triggers.size(), 1u);
  ASSERT_TRUE(data->ProcessFlow);
  EXPECT_EQ(data->ProcessFlow->Stages.size(), 2u);
  // The step in both generations appears once, as its _v2 row; the older-only step stays.
  int lookups = 0;
  // Adds 1 for each row with this id, so a step kept from both generations would give 2.
  for (const auto& a : data->ActionInstances) lookups += a.UIID.Value == "4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13";
  EXPECT_EQ(lookups, 1);
  EXPECT_EQ(data->ActionInstances.size(), 10u);
  EXPECT_EQ(data->FlowLogic.size(), 10u);
  EXPECT_EQ(data->SubFlowInstances.size(), 1u);
  EXPECT_EQ(data->ActionTypes.size(), 6u);  // Send Email's definition is not readable
  EXPECT_FALSE(data->FlowLogicDefs.empty());
  EXPECT_FALSE(data->ActionInputs.empty());
  EXPECT_FALSE(data->ActionOutputs.empty());
  // Stays empty although one action's definition could not be read: that alone is not worth a
  // warning.
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(inst->TokenRequestCount(), 1u);
  // Connections are reused: never more than the six requests a stage can have
  // in flight at once, for the 18 requests of the whole fetch (token included).
  EXPECT_EQ(inst->RequestCount(), 18u);
  EXPECT_LE(inst->ConnectionCount(), 6u);
}

TEST_F(PipelineFixture, WithoutActionIoOnlyTwoDefinitionTasksRun) {
  start();
  auto data = fetch(sn::ActionIO::Skip);
  ASSERT_TRUE(data.ok());
  EXPECT_TRUE(data->ActionInputs.empty());
  EXPECT_TRUE(inst->TableRequests("sys_hub_action_input").empty());
  auto logicDefs = inst->TableRequests("sys_hub_flow_logic_definition");
  ASSERT_EQ(logicDefs.size(), 1u);
  // The definitions are asked for without a filter, a page of 100 at a time.
  EXPECT_EQ(logicDefs[0].params.count("sysparm_query"), 0u);
  EXPECT_EQ(logicDefs[0].params.at("sysparm_limit"), "100");
}

TEST_F(PipelineFixture, DefinitionFailuresAreWarnings) {
  fake::Config cfg;
  cfg.tableStatus["sys_hub_flow_logic_definition"] = 403;
  cfg.tableStatus["sys_hub_action_input"] = 500;
  cfg.tableStatus["sys_hub_action_output"] = 500;
  start(cfg);
  auto data = fetch(sn::ActionIO::Fetch);
  ASSERT_TRUE(data.ok()) << data.error().message();
  EXPECT_TRUE(data->FlowLogicDefs.empty());
  const std::string w = warnings.str();
  EXPECT_EQ(w.rfind("Warning: logic defs fetch error: ServiceNow API error 403: eee", 0), 0u) << w;
  EXPECT_NE(w.find("\nWarning: action I/O fetch error: ServiceNow API error 500"), std::string::npos);
  // Three tables fail and each leaves a line of its own; the inputs and the outputs are reported
  // separately.
  EXPECT_EQ(std::count(w.begin(), w.end(), '\n'), 3);
}

// Requests of one stage overlap, yet the error reported must not depend on which one fails first.
// When the snapshot and the triggers both fail, the snapshot's 500 is given; the case with the
// triggers alone shows that their 502 is otherwise reported. Outputs and variables follow the same
// pattern.
TEST_F(PipelineFixture, ErrorPrecedence) {
  struct Case {
    std::map<std::string, int> status;
    std::string want;
  } cases[] = {
      {{{"sys_hub_flow", 404}}, "fetch flow record: not found (404)"},
      {{{"sys_hub_flow_snapshot", 500}, {"sys_hub_trigger_instance", 502}}, "ServiceNow API error 500: "},
      {{{"sys_hub_trigger_instance", 502}}, "ServiceNow API error 502: "},
      {{{"sys_hub_flow_output", 500}, {"sys_hub_flow_variable", 503}}, "ServiceNow API error 500: "},
      {{{"sys_hub_flow_variable", 503}}, "ServiceNow API error 503: "},
  };
  for (const auto& c : cases) {
    fake::Config cfg;
    cfg.tableStatus = c.status;
    start(cfg);
    auto data = fetch();
    ASSERT_FALSE(data.ok());
    EXPECT_EQ(data.error().message().substr(0, c.want.size()), c.want);
  }
  // Failing step tables and a failing processflow call cost only their rows.
  fake::Config cfg;
  cfg.tableStatus = {{"sys_hub_action_instance_v2", 500}, {"sys_hub_flow_logic_instance_v2", 401}};
  start(cfg);
  // The call itself succeeds, but its content cannot be used as a flow structure, so the structure
  // is left out and the fetch goes on.
  inst->SetProcessFlow(kFlow1, "{\"result\":{\"data\":{\"actionInstances\":[{\"order\":6}]}}}");
  auto data = fetch();
  ASSERT_TRUE(data.ok()) << data.error().message();
  // These come from the older generation: the step that both generations have and the one that
  // only the older has. The full fetch gives 10.
  EXPECT_EQ(data->ActionInstances.size(), 2u);
  EXPECT_FALSE(data->ProcessFlow);
}

TEST_F(PipelineFixture, CancellationStopsTheFetch) {
  start();
  // fetch() receives a copy of the context while the callback cancels this one, so the test also
  // relies on copies sharing their cancellation.
  auto ctx = util::Context::Background().WithCancel();
  int calls = 0;
  auto data = fetch(
      sn::ActionIO::Skip,
      [&](int stage, int, const std::string&) {
        ++calls;
        if (stage == 2) ctx.Cancel();
      },
      ctx);
  ASSERT_FALSE(data.ok());
  EXPECT_TRUE(data.error().Is(util::ErrorKind::Cancelled));
  EXPECT_EQ(data.error().message(), "HTTP request: context canceled");
  // Stages 1 and 2 were reported and stage 3 was not, so the fetch ended in the stage where it was
  // cancelled.
  EXPECT_EQ(calls, 2);
}

TEST_F(PipelineFixture, StepTableFailuresAreWarnings) {
  fake::Config cfg;
  // The older sub-flow table is missing on this instance (404): no warning for it.
  cfg.tableStatus = {{"sys_hub_action_instance_v2", 403}, {"sys_hub_flow_logic", 500}};
  start(cfg);
  auto data = fetch();
  ASSERT_TRUE(data.ok()) << data.error().message();
  // The message keeps 500 characters of the error body and then adds "...".
  const std::string body(500, 'e');
  // The whole text is compared, so the order of the warnings is fixed too, whichever request ends
  // first.
  EXPECT_EQ(warnings.str(), "Warning: sys_hub_action_instance_v2 fetch error: ServiceNow API error 403: " + body +
                                "...\n"
                                "Warning: sys_hub_flow_logic fetch error: ServiceNow API error 500: " +
                                body + "...\n");
  // The readable generations still give their rows.
  EXPECT_FALSE(data->ActionInstances.empty());
  EXPECT_FALSE(data->FlowLogic.empty());
  EXPECT_EQ(data->SubFlowInstances.size(), 1u);
}

TEST_F(PipelineFixture, LogicDefinitionsAreReadPastTheFirstPage) {
  start();
  nlohmann::json defs = nlohmann::json::array();
  // 150 is more than one page of 100 and less than two, so the second request brings the last 50
  // and no third is needed.
  for (int i = 0; i < 150; ++i) defs.push_back({{"sys_id", "def" + std::to_string(i)}, {"name", "If"}});
  inst->SetTable("sys_hub_flow_logic_definition", defs);
  auto data = fetch();
  ASSERT_TRUE(data.ok()) << data.error().message();
  EXPECT_EQ(data->FlowLogicDefs.size(), 150u);
  auto reqs = inst->TableRequests("sys_hub_flow_logic_definition");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].params.count("sysparm_offset"), 0u);
  EXPECT_EQ(reqs[1].params.at("sysparm_offset"), "100");
}

TEST_F(PipelineFixture, CancellationEndsASlowProcessflowCall) {
  fake::Config cfg;
  cfg.processFlowDelay = std::chrono::seconds(120);
  start(cfg);
  auto ctx = util::Context::Background().WithCancel();
  // Waits until the instance has seen the processflow request, so that the cancellation hits a
  // call already under way and not an earlier stage.
  std::thread canceller([&] {
    for (int i = 0; i < 2000; ++i) {
      for (const auto& r : inst->Requests()) {
        if (r.path.rfind("/api/now/processflow/flow/", 0) == 0) {
          ctx.Cancel();
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Reached after about 20 s (2000 waits of 10 ms) if the request never shows up, so that the
    // fetch still ends.
    ctx.Cancel();
  });
  const auto started = std::chrono::steady_clock::now();
  auto data = fetch(sn::ActionIO::Skip, nullptr, ctx);
  const auto took = std::chrono::steady_clock::now() - started;
  // Joined before the first fatal check: an early return with the thread still joinable would end
  // the whole program.
  canceller.join();
  ASSERT_FALSE(data.ok());
  EXPECT_TRUE(data.error().Is(util::ErrorKind::Cancelled));
  const std::string msg = data.error().message();
  // Takes what follows the last colon and its space, since the text before it depends on where the
  // call was interrupted.
  EXPECT_EQ(msg.substr(msg.rfind(':') == std::string::npos ? 0 : msg.rfind(':') + 2), "context canceled") << msg;
  // Without cancellation the call would wait for the answer; the bound is generous.
  EXPECT_LT(took, std::chrono::seconds(30));
}

}  // namespace
