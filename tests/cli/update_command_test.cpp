// --update against the fake instance: which definitions it takes, the
// conflict check, and the reviewed difference of --dry-run (nothing is
// written by any of these).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_instance.h"
#include "platform/os.h"
#include "support/test_support.h"
#include "support/document_edits.h"

namespace {

using testsupport::kFlow2;
using testsupport::RunCli;

// Each test starts its own fake instance, exports the sample flow through the CLI, edits the YAML
// as plain text and feeds it back through --update. It then compares the exit code, the output and
// the requests the instance recorded. The export talks to the same instance, so the counters are
// reset between it and the update; without that, checks on the recorded requests would count the
// export's too.
struct UpdateFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  void SetUp() override {
    inst = testsupport::StartSampleInstance();
    ASSERT_TRUE(inst);
  }
  std::vector<std::string> auth() { return {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin"}; }
  // The extra arguments follow the fixed ones, so a test can add --dry-run or an output format.
  // The exit code is left to the caller, because several tests expect 1.
  testsupport::RunResult update(const std::string& path, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = auth();
    a.insert(a.end(), {"--update", path, "--no-color"});
    a.insert(a.end(), extra.begin(), extra.end());
    return RunCli(a);
  }
  // EXPECT is used because ASSERT cannot return from a function that gives back a string. A failed
  // export is reported and the test goes on with whatever came out.
  std::string exported(bool withUUID) {
    std::vector<std::string> a = auth();
    a.insert(a.end(), {"--export", kFlow2});
    if (withUUID) a.push_back("--with-uuid");
    auto r = RunCli(a);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
};

std::string writeTemp(const std::string& text) { return testsupport::WriteTempYAML(text, "tavrine-update-"); }

TEST_F(UpdateFixture, AnUnchangedExportPlansNothing) {
  const std::string path = writeTemp(exported(true));
  inst->ResetCounters();
  // This is a real update and not a dry run, so the empty list of writes shows that a definition
  // without differences sends nothing.
  auto r = update(path);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "No changes. The flow matches " + path + ".\n");
  EXPECT_TRUE(inst->Writes().empty());
}

// The sample flow is published and its steps are its snapshot's records:
// the difference is shown, and the writes it would need are refused.
TEST_F(UpdateFixture, ADryRunShowsWhatTheDefinitionChangesAndWhatCannotBeWritten) {
  std::string text = exported(true);
  // The indentation and the newline are part of the searched text and must match the export's
  // nesting. The three edits differ in kind: a step input, an input message's hint, and a comment
  // on a step that had none, which the plan shows as (none) on the old side.
  text = testsupport::Replaced(text, "        max_results: \"10\"\n", "        max_results: \"20\"\n");
  text =
      testsupport::Replaced(text, "      hint: Shown in the notification body\n", "      hint: Shown in the message\n");
  text = testsupport::Replaced(text, "      name: Send Notification\n",
                               "      name: Send Notification\n      comment: Page them\n");
  const std::string path = writeTemp(text);
  inst->ResetCounters();
  auto r = update(path, {"--dry-run"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("this update cannot be made: steps[0] \"Look Up Records\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the flow's published snapshot, not to the flow itself"), std::string::npos) << r.err;
  // The refusal goes to stderr while stdout still carries the whole plan. The message is listed
  // first although it was edited second, so the plan does not follow the order of the edits. The
  // escaped bytes are the UTF-8 arrow; the space after them keeps the next character out of the
  // hex escape.
  EXPECT_EQ(r.out,
            "~ input message \"message\"\n"
            "    hint: \"Shown in the notification body\" \xe2\x86\x92 \"Shown in the message\"\n"
            "~ step steps[0] \"Look Up Records\" (action: Look Up Records)\n"
            "    inputs.max_results: \"10\" \xe2\x86\x92 \"20\"\n"
            "~ step steps[2] \"Send Notification\" (action: send_notification)\n"
            "    comment: (none) \xe2\x86\x92 \"Page them\"\n"
            "\n"
            "Plan: 0 to add, 3 to change, 0 to remove.\n");
  for (const auto& req : inst->Requests()) EXPECT_EQ(req.method, "GET") << req.target;
}

TEST_F(UpdateFixture, ADryRunGivesTheDifferenceAsJSON) {
  std::string text = exported(true);
  text =
      testsupport::Replaced(text, "      hint: Shown in the notification body\n", "      hint: Shown in the message\n");
  inst->ResetCounters();
  auto j = update(writeTemp(text), {"--dry-run", "--output", "json"});
  // Only an input message changed and no step, so this run ends with 0 where the dry run with step
  // edits ends with 1.
  ASSERT_EQ(j.code, 0) << j.err;
  // The whole of stdout is parsed, and parse throws on text around the document, so a stray line
  // of output fails the test as well.
  auto plan = nlohmann::json::parse(j.out);
  EXPECT_EQ(plan["summary"]["change"], 1);
  EXPECT_EQ(plan["changes"][0]["fields"][0]["old"], "Shown in the notification body");
  for (const auto& req : inst->Requests()) EXPECT_EQ(req.method, "GET") << req.target;
}

TEST_F(UpdateFixture, ADefinitionWithoutIdentitiesIsRefusedBeforeAnyRequest) {
  const std::string path = writeTemp(exported(false));
  inst->ResetCounters();
  auto r = update(path, {"--dry-run"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("--update needs a definition exported with --with-uuid"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("use --create"), std::string::npos) << r.err;
  // Zero requests, reads included, means the refusal rests on the file alone.
  EXPECT_EQ(inst->RequestCount(), 0u);
}

TEST_F(UpdateFixture, AChangeOnTheInstanceSinceTheExportIsRefused) {
  const std::string path = writeTemp(exported(true));
  // The export above has to come first: taken after this edit, it would already carry the new
  // stamp and there would be no conflict. The rows are a copy, so the edit reaches the instance
  // only through SetTable.
  auto flows = inst->Tables().at("sys_hub_flow");
  for (auto& row : flows) {
    if (row["sys_id"] == kFlow2) {
      row["sys_updated_on"] = "2026-12-01 08:00:00";
      row["sys_updated_by"] = "jane.doe";
    }
  }
  inst->SetTable("sys_hub_flow", flows);
  inst->ResetCounters();
  auto r = update(path, {"--dry-run"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the flow changed on the instance since the definition was exported:\n"
                       "  - the flow record was last updated on 2026-12-01 08:00:00 by jane.doe"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--export " + std::string(kFlow2) + " --with-uuid"), std::string::npos) << r.err;
  EXPECT_TRUE(inst->Writes().empty());
}

}  // namespace
