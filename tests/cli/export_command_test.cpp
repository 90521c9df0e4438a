// --export against the fake instance serving the sample flows. The golden
// documents were read against the sample data by hand; regenerate with
// TAVRINE_UPDATE_GOLDEN=1 and review the difference before committing it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake_instance.h"
#include "platform/os.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "support/test_support.h"

namespace {

using testsupport::kFlow1;
using testsupport::kFlow2;
using testsupport::RunCli;
using testsupport::RunCliOnTerminal;

// Exports two sample flows and checks standard output and standard error apart: the document
// belongs on the first, and progress, warnings and errors on the second. The fixture gives each of
// its tests a new fake server, so a changed table or status cannot leak into another test. The
// last two tests start their own server because they drive the built program as a process.
// Whatever goes wrong, from a bad option to an interrupt, standard output has to stay empty, so
// that a redirected export never holds part of a document.
struct ExportFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  void SetUp() override {
    inst = testsupport::StartSampleInstance();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use inst without
    // checking it.
    ASSERT_TRUE(inst);
  }
  // Unlike a fixed command line, this leaves --no-color to the caller: the colour test needs it
  // absent, and tests that compare plain terminal text pass it in extra.
  std::vector<std::string> args(const std::string& sysID, std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"--instance", inst->BaseURL(), "--export", sysID, "--user", "admin", "--pass", "admin"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

// Only returns the path; the caller removes the file.
std::string writeTemp(const std::string& text) { return testsupport::WriteTempYAML(text, "tavrine-export-"); }

void checkGolden(const std::string& out, const std::string& golden) {
  const std::string path = testsupport::SourcePath("tests/golden/" + golden);
  // The temporary stream is closed at the end of this statement, so the comparison below already
  // reads the new text and passes in update mode. Binary mode keeps line endings as they are on
  // Windows.
  if (std::getenv("TAVRINE_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << out;
  EXPECT_EQ(out, testsupport::ReadFile(path)) << "golden file " << path;
}

TEST_F(ExportFixture, SampleFlowsMatchTheirGoldenDocuments) {
  // Each case holds the flow, whether identities are included, the golden file, and the summary
  // that has to end standard error.
  const std::tuple<const char*, bool, const char*, const char*> cases[] = {
      {kFlow1, false, "flow1-export.yaml", "Exported Incident Escalation (clean, no identity metadata)\n"},
      {kFlow1, true, "flow1-export-uuid.yaml",
       "Exported Incident Escalation with identity metadata (sys_id, step UIUIDs, _metadata)\n"},
      {kFlow2, false, "flow2-export.yaml", "Exported Notify On-Call Team (clean, no identity metadata)\n"},
      {kFlow2, true, "flow2-export-uuid.yaml",
       "Exported Notify On-Call Team with identity metadata (sys_id, step UIUIDs, _metadata)\n"},
  };
  for (const auto& [sysID, withUUID, golden, summary] : cases) {
    auto r = RunCliOnTerminal(80, args(sysID, withUUID ? std::vector<std::string>{"--with-uuid", "--no-color"}
                                                       : std::vector<std::string>{"--no-color"}));
    ASSERT_EQ(r.code, 0) << r.err;
    checkGolden(r.out, golden);
    // Standard error on a terminal: the erased bar, an empty line, what the
    // document leaves out, the summary.
    std::string tail = summary;
    // The comparison goes through std::string because == on two char pointers would compare
    // addresses.
    if (std::string(sysID) == kFlow1) {
      tail = "Warning: step \"Else If\": \"comment\": the comment of this block has no place in the document\n" + tail;
    }
    // Without this check the unsigned subtraction below could wrap round, and substr would throw
    // instead of reporting a failed test.
    ASSERT_GE(r.err.size(), tail.size());
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
    // The first "Warning" has to be where the expected tail starts, so an extra warning before it
    // fails the test. With 500 characters of output and a tail of 180, that is position 320. For a
    // flow without a warning, tail equals summary and no match is expected.
    EXPECT_EQ(r.err.find("Warning"), tail == summary ? std::string::npos : r.err.size() - tail.size()) << r.err;
    EXPECT_NE(r.err.find("[1/5] Fetching flow record..."), std::string::npos);
    // A terminal alone would bring colour; the flag has to win over it.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);

    // Read back and written again, the document is the same bytes.
    auto back = schema::Parse(r.out);
    ASSERT_TRUE(back) << back.error().message();
    // Reading and writing again must lose nothing and reorder nothing, or a document would change
    // merely by passing through the program.
    EXPECT_EQ(schema::Write(*back), r.out) << golden;
  }
}

// Every sample validates as exported, in both variants: export never writes
// a document its own validator refuses.
TEST_F(ExportFixture, ExportedSamplesValidate) {
  // Two variants of two flows make four documents, each sent through a file because --validate
  // takes a path.
  for (const bool withUUID : {false, true}) {
    const std::vector<std::string> extra =
        withUUID ? std::vector<std::string>{"--with-uuid"} : std::vector<std::string>{};
    for (const char* sysID : {kFlow1, kFlow2}) {
      auto exported = RunCli(args(sysID, extra));
      ASSERT_EQ(exported.code, 0) << exported.err;
      const std::string path = writeTemp(exported.out);
      auto v = RunCli({"--validate", path, "--no-color"});
      // Removed before the result is checked, so a failing case leaves no file behind either.
      std::remove(path.c_str());
      EXPECT_EQ(v.code, 0) << sysID << (withUUID ? " --with-uuid\n" : "\n") << v.err;
    }
  }
}

TEST_F(ExportFixture, ColourFollowsTheFlagAndEnvironment) {
  // With neither the flag nor the variable given, a terminal gets colour.
  auto color = RunCliOnTerminal(80, args(kFlow2));
  EXPECT_EQ(color.code, 0);
  EXPECT_NE(color.err.find("\x1b[36m[1/5]\x1b[0m Fetching flow record..."), std::string::npos);
  // Colour is for standard error only: an escape sequence on standard output would become part of
  // the document.
  EXPECT_EQ(color.out.find('\x1b'), std::string::npos);
  auto env = RunCliOnTerminal(80, args(kFlow2), {{"NO_COLOR", "1"}});
  EXPECT_EQ(env.err.find('\x1b'), std::string::npos);
}

TEST_F(ExportFixture, FailuresBeforeAnyRequest) {
  inst->ResetCounters();
  // This id has 32 hexadecimal digits and is refused only for its capital letters, so the check
  // accepts lower case alone.
  auto upper = RunCli(args("5F2E8C1A9B3D4E7F8A6B1C2D3E4F5A60"));
  EXPECT_EQ(upper.code, 1);
  EXPECT_EQ(upper.out, "");
  EXPECT_EQ(upper.err, "Error: sys_id must be a 32-character hex string, got \"5F2E8C1A9B3D4E7F8A6B1C2D3E4F5A60\"\n");
  // No credentials are given either, yet the message is about the id, so the id is checked before
  // authentication. Asking for JSON output does not change the plain error line.
  auto shortID = RunCli({"--export", "abc", "--instance", inst->BaseURL(), "--output", "json"});
  EXPECT_EQ(shortID.code, 1);
  EXPECT_EQ(shortID.out, "");
  EXPECT_EQ(shortID.err, "Error: sys_id must be a 32-character hex string, got \"abc\"\n");
  auto noInstance = RunCli({"--export", kFlow1, "--user", "admin", "--pass", "admin"});
  EXPECT_EQ(noInstance.code, 1);
  EXPECT_EQ(noInstance.out, "");
  EXPECT_EQ(noInstance.err, "Error: --instance is required for --export\n");
  auto noAuth = RunCli({"--export", kFlow1, "--instance", inst->BaseURL()});
  EXPECT_EQ(noAuth.code, 1);
  EXPECT_EQ(noAuth.out, "");
  EXPECT_EQ(noAuth.err.rfind("Error: authentication required.", 0), 0u) << noAuth.err;
  // The counter was reset once at the top, so this covers all the runs above together.
  EXPECT_EQ(inst->RequestCount(), 0u);
}

TEST_F(ExportFixture, FetchFailuresEndWithNothingOnStdout) {
  // Thirty-two times "e" passes the local check on the id, so the request is made and the 404
  // comes from the instance.
  auto missing = RunCliOnTerminal(80, args(std::string(32, 'e'), {"--no-color"}));
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.out, "");
  // The space and carriage return are the end of wiping the progress bar; the error then starts on
  // a line of its own.
  const std::string tail = " \r\nError: fetch flow record: not found (404)\n";
  ASSERT_GE(missing.err.size(), tail.size());
  EXPECT_EQ(missing.err.substr(missing.err.size() - tail.size()), tail);
  auto denied = RunCli({"--instance", inst->BaseURL(), "--export", kFlow1, "--user", "admin", "--pass", "wrong"});
  EXPECT_EQ(denied.code, 1);
  EXPECT_EQ(denied.out, "");
  EXPECT_NE(denied.err.find("Error: fetch flow record: authentication failed (401)\n"), std::string::npos);
}

TEST_F(ExportFixture, AFlowReadInPartIsNotExported) {
  // One step table answers 500 once: the document would lack its steps.
  inst->MutableConfig().tableStatus["sys_hub_action_instance_v2"] = 500;
  // Only the first read of this table fails, so the second run below needs no change to the
  // settings.
  inst->MutableConfig().tableStatusTimes["sys_hub_action_instance_v2"] = 1;
  auto r = RunCli(args(kFlow1, {"--no-color"}));
  EXPECT_EQ(r.code, 1);
  // The flow record itself was readable, but nothing may be printed until every table has been
  // read.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("Error: could not read the whole flow: sys_hub_action_instance_v2 fetch error: "
                        "ServiceNow API error 500: ",
                        0),
            0u)
      << r.err;
  // Read whole, the same flow is exported.
  r = RunCli(args(kFlow1, {"--no-color"}));
  EXPECT_EQ(r.code, 0) << r.err;
  // Compared with the golden file, so the repeated export is shown to be complete and not merely
  // successful.
  EXPECT_EQ(r.out, testsupport::ReadFile(testsupport::SourcePath("tests/golden/flow1-export.yaml")));
}

TEST_F(ExportFixture, StepsThatCannotTravelAreNamed) {
  // An Else whose If is gone keeps its place as an orphan; its steps cannot
  // stand under it in the document, and the export says so.
  auto rows = nlohmann::json::parse(
      testsupport::ReadFile(testsupport::SourcePath("samples/instance/tables/sys_hub_flow_logic_instance_v2.json")));
  // Guards the test's own setup: if the sample data no longer held this block, the rows would go
  // in unchanged and the checks below would fail for a misleading reason.
  bool found = false;
  for (auto& row : rows) {
    // The null default lets a row without a ui_id compare as unequal instead of throwing.
    if (row.value("ui_id", nlohmann::json()) == "6e7f8091-a2b3-4c4d-95e6-f7a8b9c0d1e2") {
      // Points at a block that does not exist, which is what turns the Else into an orphan.
      row["connected_to"] = "00000000-gone";
      found = true;
    }
  }
  ASSERT_TRUE(found);
  inst->SetTable("sys_hub_flow_logic_instance_v2", rows);
  auto r = RunCli(args(kFlow1, {"--no-color"}));
  // Steps left out are a warning and not a failure, so the exit code stays 0 and the document is
  // still written.
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("comment: orphan else block (no matching if)"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("\nWarning: step \"Else\": 1 nested step(s) are not exported"), std::string::npos) << r.err;
}

TEST(ExportBinaryTest, ThroughTheBuiltProgram) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  auto r = testsupport::RunBinary({"--instance", inst->BaseURL(), "--export", kFlow2, "--with-uuid", "--user", "admin",
                                   "--pass", "admin", "--no-color"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The same golden file as the fixture's test, so the built program and RunCli are held to
  // identical bytes.
  EXPECT_EQ(r.out, testsupport::ReadFile(testsupport::SourcePath("tests/golden/flow2-export-uuid.yaml")));
  const std::string path = writeTemp(r.out);
  auto v = testsupport::RunBinary({"--validate", path});
  std::remove(path.c_str());
  EXPECT_EQ(v.code, 0) << v.out << v.err;

  auto bad = testsupport::RunBinary({"--instance", inst->BaseURL(), "--export", "not-a-sys-id"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("Error: sys_id must be a 32-character hex string, got \"not-a-sys-id\"\n"), std::string::npos);
  auto noInstance = testsupport::RunBinary({"--export", kFlow2});
  EXPECT_EQ(noInstance.code, 1);
  EXPECT_EQ(noInstance.out, "");
  EXPECT_NE(noInstance.err.find("Error: --instance is required for --export\n"), std::string::npos);
  // Four runs, one read of the flow table: only the first export gets that far. Validation and the
  // two refused commands do not ask for the flow.
  EXPECT_EQ(inst->TableRequests("sys_hub_flow").size(), 1u);
}

TEST(ExportInterruptTest, InterruptDuringTheFetchLeavesStdoutEmpty) {
  fake::Config cfg;
  // The request for the flow record gets no answer, so the program is still waiting for it when
  // the signal comes.
  cfg.hangTables.insert("sys_hub_flow");
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  testsupport::BinaryProcess proc(
      {"--instance", inst->BaseURL(), "--export", kFlow1, "--user", "admin", "--pass", "admin", "--no-color"});
  // Wait until the flow record request is in flight, then interrupt.
  for (int i = 0; i < 500 && inst->TableRequests("sys_hub_flow").empty(); ++i) {
    // The loop polls for at most 500 * 10 ms = 5 s. Signalling before the request is in flight
    // would test an interrupt during start-up instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  const auto code = proc.WaitForExit(std::chrono::seconds(10));
  // Has to be fatal, since the exit code is dereferenced next and there is none if the wait ran
  // out.
  ASSERT_TRUE(code) << "tavrine did not end after the interrupt";
  EXPECT_EQ(*code, 1);
  const std::string err = proc.Err();
  // The "HTTP request" part shows that the interrupt broke off the waiting request itself.
  EXPECT_NE(err.find("Error: fetch flow record: HTTP request: context canceled\n"), std::string::npos) << err;
  EXPECT_EQ(proc.Out(), "");
}

}  // namespace
