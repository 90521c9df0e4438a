#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using testsupport::kFlow1;
using testsupport::RunCli;

struct ShowFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  void SetUp() override { inst = testsupport::StartSampleInstance(); }
  std::vector<std::string> args(const std::string& sysID, std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"--instance", inst->BaseURL(), "--sys-id", sysID, "--user", "admin"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

TEST_F(ShowFixture, JsonGoesToStdoutAlone) {
  auto r = RunCli(args(kFlow1, {"--output", "json", "--format", "tree"}), {{"SN_PASSWORD", "admin"}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("{\n  \"sys_id\": \"5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60\",\n", 0), 0u);
  EXPECT_EQ(r.out.back(), '\n');
}

TEST_F(ShowFixture, FetchFailureAsJsonErrorObject) {
  auto r = RunCli(args(std::string(32, 'e'), {"--pass", "admin", "--output", "json"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "{\"error\":\"fetch flow record: not found (404)\"}\n");
  EXPECT_EQ(r.err, "");
  auto denied = RunCli(args(kFlow1, {"--pass", "wrong", "--output", "json"}));
  EXPECT_EQ(denied.out, "{\"error\":\"fetch flow record: authentication failed (401)\"}\n");
}

TEST_F(ShowFixture, HumanPathShowsProgressSummaryAndErrors) {
  auto r = RunCli(args(kFlow1, {"--pass", "admin", "--no-color"}));
  EXPECT_EQ(r.code, 0);
  // The view alone on standard output: text report, an empty line, the tree.
  EXPECT_EQ(r.out.rfind("════", 0), 0u);
  EXPECT_NE(r.out.find("\n\nFLOW DIAGRAM:\n"), std::string::npos);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.err.find("FLOW DIAGRAM"), std::string::npos);
  EXPECT_NE(r.err.find("[5/5] Fetching action type + logic definitions..."), std::string::npos);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_NE(r.err.find("\nFlow: Incident Escalation (flow, published)\n"
                       "Steps: 10 top-level, Inputs: 0, Outputs: 0, Variables: 2\n\n"),
            std::string::npos)
      << r.err;

  auto color = RunCli(args(kFlow1, {"--pass", "admin"}));
  EXPECT_NE(color.err.find("\x1b[36m[1/5]\x1b[0m Fetching flow record..."), std::string::npos);
  EXPECT_NE(color.out.find("\x1b[1m\x1b[96mFLOW:\x1b[0m"), std::string::npos);
  auto noColorEnv = RunCli(args(kFlow1, {"--pass", "admin"}), {{"NO_COLOR", "1"}});
  EXPECT_EQ(noColorEnv.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(noColorEnv.out.find('\x1b'), std::string::npos);
  auto emptyNoColor = RunCli(args(kFlow1, {"--pass", "admin", "--format", "tree"}), {{"NO_COLOR", ""}});
  EXPECT_NE(emptyNoColor.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(emptyNoColor.out.rfind("\x1b[1m\x1b[96mFLOW DIAGRAM:", 0), 0u);
  auto yaml = RunCli(args(kFlow1, {"--pass", "admin", "--format", "yaml"}));
  EXPECT_EQ(yaml.err.find('\x1b'), std::string::npos);

  auto missing = RunCli(args(std::string(32, 'e'), {"--pass", "admin", "--no-color"}));
  EXPECT_EQ(missing.code, 1);
  const std::string tail = "\nError: fetch flow record: not found (404)\n";
  ASSERT_GE(missing.err.size(), tail.size());
  EXPECT_EQ(missing.err.substr(missing.err.size() - tail.size()), tail);
  // The bar was erased (a carriage return and spaces) before the empty line.
  EXPECT_NE(missing.err.find(" \r\n"), std::string::npos);
}

}  // namespace
