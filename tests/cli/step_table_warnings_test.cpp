// A step table the instance refuses costs its steps, so the show command says
// so on standard error and still prints the flow.
#include <gtest/gtest.h>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

TEST(StepTableWarningsTest, RefusedStepTablesWarnAndTheFlowIsStillShown) {
  fake::Config cfg;
  cfg.tableStatus = {{"sys_hub_action_instance_v2", 403}, {"sys_hub_flow_logic_instance_v2", 500}};
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  for (const bool json : {false, true}) {
    std::vector<std::string> args{"--instance", inst->BaseURL(), "--sys-id", testsupport::kFlow1, "--user",
                                  "admin",      "--pass",        "admin",    "--no-color"};
    if (json) args.insert(args.end(), {"--output", "json"});
    auto r = testsupport::RunCli(args);
    SCOPED_TRACE(json ? "json" : "text");
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string body(500, 'e');
    const std::string warnings = "Warning: sys_hub_action_instance_v2 fetch error: ServiceNow API error 403: " + body +
                                 "...\n"
                                 "Warning: sys_hub_flow_logic_instance_v2 fetch error: ServiceNow API error 500: " +
                                 body + "...\n";
    const size_t at = r.err.find(warnings);
    ASSERT_NE(at, std::string::npos) << r.err;
    // The older table missing on this instance (404) and the processflow view stay silent.
    EXPECT_EQ(r.err.find("Warning:", at + warnings.size()), std::string::npos) << r.err;
    if (json) {
      EXPECT_EQ(r.err, warnings);
      EXPECT_EQ(r.out.rfind("{\n", 0), 0u);
    } else {
      // After the progress bar, before the summary.
      EXPECT_LT(at, r.err.find("\nFlow: Incident Escalation"));
      EXPECT_NE(r.out.find("FLOW DIAGRAM"), std::string::npos);
    }
  }
}

}  // namespace
