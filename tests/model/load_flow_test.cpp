// One flow fetched and built: the parts that could not be read come back as
// gaps beside the flow, or, where the caller refuses them, as the error.
#include "model/load_flow.h"

#include <gtest/gtest.h>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

TEST(LoadFlowTest, APartThatCannotBeReadIsAGapOrTheError) {
  fake::Config cfg;
  // The fake instance answers requests for this one table with status 500, while the rest of the
  // sample data stays readable.
  cfg.tableStatus["sys_hub_flow_logic_instance_v2"] = 500;
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  const auto ctx = util::Context::Background();

  int stages = 0;
  model::LoadOptions options;
  // The callback counts calls only; a failed table must still report its stage, or the count would
  // fall short of kFetchStages.
  options.progress = [&](int, int, const std::string&) { ++stages; };
  auto shown = model::LoadFlowCtx(ctx, client, testsupport::kFlow1, options);
  ASSERT_TRUE(shown.ok()) << shown.error().message();
  EXPECT_EQ(stages, sn::kFetchStages);
  ASSERT_EQ(shown->gaps.size(), 1u);
  EXPECT_EQ(shown->gaps[0].part, "sys_hub_flow_logic_instance_v2");
  EXPECT_EQ(shown->flow->Name, "Incident Escalation");

  // The same failure again, but now the caller refuses gaps and gets the table's error with its
  // kind and status kept.
  auto whole = model::LoadFlowCtx(ctx, client, testsupport::kFlow1, model::LoadOptions(model::Gaps::Refused));
  ASSERT_FALSE(whole.ok());
  EXPECT_TRUE(whole.error().Is(util::ErrorKind::Api));
  EXPECT_EQ(whole.error().apiStatus(), 500);
  // Searching backwards from position 0 makes this a prefix check, so the text after the status
  // may vary.
  EXPECT_EQ(
      whole.error().message().rfind(
          "could not read the whole flow: sys_hub_flow_logic_instance_v2 fetch error: ServiceNow API error 500: ", 0),
      0u)
      << whole.error().message();

  // Without the flow itself there is nothing to put gaps beside, so this is an error even under
  // the default options.
  auto missing = model::LoadFlowCtx(ctx, client, std::string(32, 'e'), model::LoadOptions());
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().Is(util::ErrorKind::NotFound));
}

}  // namespace
