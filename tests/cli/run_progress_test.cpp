// A long run without a terminal says how far it is in plain lines, at most
// once per interval (set to nothing here, so that every step shows); on a
// terminal the bar does it, and a short run in a log stays quiet.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cli/run_progress.h"
#include "fake_instance.h"
#include "generated_flows.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RunCli;
using testsupport::RunCliWith;

void everyStep(cli::Io& io) { io.progressEvery = 0ms; }

TEST(RunProgressTest, ElapsedTimeReadsAsAPersonSaysIt) {
  const std::pair<std::chrono::seconds, const char*> cases[] = {
      {0s, "0s"}, {46s, "46s"}, {60s, "1m 00s"}, {125s, "2m 05s"}, {3720s, "1h 02m"}};
  for (const auto& [d, text] : cases) EXPECT_EQ(cli::ElapsedText(d), text);
}

TEST(RunProgressTest, AnExportOfManyFlowsSaysHowFarItIs) {
  fake::Config cfg;
  cfg.generatedFlows = 12;
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  const auto dir =
      std::filesystem::temp_directory_path() /
      ("tavrine-run-progress-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  const std::vector<std::string> args{"--instance",          inst->BaseURL(), "--export-all", dir.string(), "--scope",
                                      fake::kGeneratedScope, "--user",        "admin",        "--pass",     "admin"};
  auto r = RunCliWith(everyStep, args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("1 of 12 flows exported (", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\n12 of 12 flows exported ("), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\r'), std::string::npos) << r.err;
  // With the usual interval a run this short prints no such line.
  std::filesystem::remove_all(dir);
  r = RunCli(args);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("flows exported"), std::string::npos) << r.err;
  std::filesystem::remove_all(dir);
}

TEST(RunProgressTest, ACreateSaysHowManyRecordsAreWritten) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  testsupport::AddCreateDefinitions(*inst);
  const std::string path = testsupport::WriteTempYAML(RunCli({"--init"}).out, "tavrine-run-progress-");
  auto r = RunCliWith(
      everyStep, {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--create", path, "--no-color"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("\n1 of 7 records written ("), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n7 of 7 records written ("), std::string::npos) << r.err;
  // JSON output keeps standard error for warnings.
  r = RunCliWith(everyStep, {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--create", path,
                             "--output", "json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err.find("records written"), std::string::npos) << r.err;
}

}  // namespace
