// --export-all against the fake instance serving generated flows: the folder,
// its manifest, the incremental runs counted in the fake's request log, the
// failures, and names that must not lead out of the folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include "convert/export_manifest.h"
#include "fake_instance.h"
#include "generated_flows.h"
#include "sn/table_write.h"
#include "support/test_support.h"
#include "util/content_hash.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::RunCli;

// Runs the bulk export against a fake server that holds fifty generated flows, then checks the
// exit code, standard error, the files on disk and the server's request log against each other. A
// test picks its server settings, calls start, and builds command lines with args, which needs the
// running server's address. Several tests run the command repeatedly over one folder, so the
// manifest and files left by one run are the input of the next. Resetting the counters just before
// a run limits the later request checks to that run.
constexpr int kFlows = 50;

// Flows are numbered from 1 and manifest entries from 0, so the tests look for flow n at index n -
// 1. The number shows in hexadecimal in the expected file names: a0000001 for flow 1, a000000a for
// flow 10.
std::string flowID(int n) { return fake::GeneratedID(n, fake::kGeneratedTemplateFlow); }

// SetUp prepares only the directory. Each test starts the server itself so that it can fill in the
// configuration first; the helpers below dereference inst and must not be called before start.
struct ExportAllFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  fs::path root;  // holds the export folder, so that a file written beside it shows
  // Not created by SetUp: the first export has to make it, and a refused command can be shown to
  // have left it absent.
  fs::path dir;

  // The configuration is taken by value, so the flow count is set here whatever the caller passed,
  // and kFlows stays true for every test.
  void start(fake::Config cfg = {}) {
    cfg.generatedFlows = kFlows;
    inst = testsupport::StartSampleInstance(cfg);
    ASSERT_TRUE(inst);
  }
  void SetUp() override {
    // The clock reading and the test's name together keep tests that run at the same time out of
    // each other's folders.
    root = fs::temp_directory_path() /
           ("tavrine-export-all-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A steady clock may start again after a reboot, so a leftover directory of the same name is
    // possible. It is emptied, since an old manifest would turn a first run into an incremental
    // one.
    fs::remove_all(root);
    fs::create_directories(root);
    dir = root / "flows";
  }
  void TearDown() override { fs::remove_all(root); }

  // A list passed as extra replaces the default scope instead of adding to it. A test that wants
  // the scope and another option repeats --scope, and an empty list gives a command with no
  // selection at all.
  std::vector<std::string> args(std::vector<std::string> extra = {"--scope", fake::kGeneratedScope}) const {
    std::vector<std::string> a{"--instance", inst->BaseURL(), "--export-all", dir.string(), "--user",
                               "admin",      "--pass",        "admin",        "--no-color"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }

  // A parse failure is recorded with EXPECT, because ASSERT cannot be used in a function that
  // returns a value. The caller then gets an empty manifest.
  convert::Manifest manifest() const {
    auto m = convert::ParseManifest(testsupport::ReadFile((dir / "index.json").string()));
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error().message());
    return m.ok() ? *m : convert::Manifest{};
  }

  // The flows whose record was read since the counters were reset.
  std::set<std::string> fetchedFlows() const {
    std::set<std::string> ids;
    for (const auto& r : inst->TableRequests("sys_hub_flow")) {
      const std::string q = r.params.count("sysparm_query") ? r.params.at("sysparm_query") : "";
      // A read of one record has a query that begins with "sys_id=", which sets it apart from the
      // listing of the same table. The prefix is seven characters long, so substr(7) leaves the
      // id; the set counts a flow once however often it was read.
      if (q.rfind("sys_id=", 0) == 0) ids.insert(q.substr(7));
    }
    return ids;
  }

  // Works on a copy of the rows and puts the whole table back. Only the named field is altered
  // here, so a test that wants the flow to look newly edited sets sys_updated_on with a second
  // call.
  void setFlowField(int n, const std::string& field, const std::string& value) {
    auto rows = inst->Tables()["sys_hub_flow"];
    for (auto& r : rows) {
      if (r["sys_id"] == flowID(n)) r[field] = value;
    }
    inst->SetTable("sys_hub_flow", rows);
  }
};

// Every file the manifest lists is in the folder and holds what its hash says.
void expectManifestMatchesFolder(const convert::Manifest& m, const fs::path& dir) {
  // This goes from the manifest to the folder only. A file that no entry lists is not noticed
  // here, so tests that care about extra files also walk the folder.
  for (const auto& e : m.flows) {
    EXPECT_EQ(util::Sha256Hex(testsupport::ReadFile((dir / e.file).string())), e.sha256) << e.file;
  }
}

// Five bulk runs share one folder: a full export, one with nothing changed, one after an edit on
// the instance, one after local damage, and one in another form. Their order matters, as each
// expects the state the previous one left.
TEST_F(ExportAllFixture, ExportsAScopeThenFetchesOnlyWhatChanged) {
  start();
  // What one flow costs alone, and its document.
  inst->ResetCounters();
  // This run gives two yardsticks: its request count is the price of one flow, and its standard
  // output is the text expected in that flow's file.
  auto single = RunCli({"--instance", inst->BaseURL(), "--export", flowID(1), "--user", "admin", "--pass", "admin"});
  ASSERT_EQ(single.code, 0) << single.err;
  const size_t perFlow = inst->RequestCount();

  inst->ResetCounters();
  auto first = RunCli(args());
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_NE(first.err.find(": 50 flows, 50 written, 0 unchanged, 0 failed\n"), std::string::npos) << first.err;
  // The scope's name looked up, one page of the listing, then each flow as --export fetches it.
  EXPECT_EQ(inst->RequestCount(), 2 + kFlows * perFlow);
  EXPECT_EQ(fetchedFlows().size(), static_cast<size_t>(kFlows));
  // No --connections is given, so this bounds the default. It is an upper limit only, because how
  // far requests overlap depends on timing.
  EXPECT_LE(inst->PeakConcurrency(), 8);

  const convert::Manifest m = manifest();
  ASSERT_EQ(m.flows.size(), static_cast<size_t>(kFlows));
  EXPECT_EQ(m.form, convert::ExportForm::Clean);
  const auto& e = m.flows.front();
  EXPECT_EQ(e.sysID, flowID(1));
  EXPECT_EQ(e.name, "Generated Flow 001");
  EXPECT_EQ(e.file, "Generated_Flow_001-a0000001.yaml");
  EXPECT_EQ(e.type, "subflow");
  EXPECT_EQ(e.status, "published");
  EXPECT_EQ(e.updatedOn, "2026-03-02 16:45:51");
  // Byte for byte the same document as the single export, so the two commands cannot drift apart
  // unnoticed.
  EXPECT_EQ(testsupport::ReadFile((dir / e.file).string()), single.out);
  expectManifestMatchesFolder(m, dir);
  size_t files = 0;
  // The manifest lies in the same folder, so only the .yaml files are counted.
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.path().extension() == ".yaml" ? 1 : 0;
  EXPECT_EQ(files, static_cast<size_t>(kFlows));

  inst->ResetCounters();
  auto second = RunCli(args());
  ASSERT_EQ(second.code, 0) << second.err;
  EXPECT_TRUE(fetchedFlows().empty());
  // Just the scope lookup and the listing page remain: the listing alone must be enough to tell
  // that no flow has changed.
  EXPECT_EQ(inst->RequestCount(), 2u);
  EXPECT_NE(second.err.find("0 written, 50 unchanged, 0 failed\n"), std::string::npos) << second.err;

  // Flow 7 is changed on the instance, which moves its sys_updated_on.
  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  // The edit goes through the client's write request and not through setFlowField, so the new
  // timestamp comes from the instance.
  const auto changed = sn::WriteRecordCtx(
      util::Context::Background(), client,
      {sn::WriteMethod::Update, "sys_hub_flow", flowID(7), R"({"description":"Now also pages the manager"})"});
  ASSERT_TRUE(changed.ok()) << changed.error().message();
  // Reset after the write, or the update request would be counted as part of the third run.
  inst->ResetCounters();
  auto third = RunCli(args());
  ASSERT_EQ(third.code, 0) << third.err;
  EXPECT_EQ(fetchedFlows(), std::set<std::string>{flowID(7)});
  EXPECT_EQ(inst->RequestCount(), 2 + perFlow);
  EXPECT_NE(manifest().flows[6].updatedOn, e.updatedOn);
  // Kept in a local variable so that the rows outlive the loop header even if Tables returns a
  // temporary.
  const auto tables = inst->Tables();
  for (const auto& row : tables.at("sys_hub_flow")) {
    if (row["sys_id"] == flowID(7)) {
      // The entry must carry the instance's own timestamp, since that is the value the next
      // listing is compared with.
      EXPECT_EQ(manifest().flows[6].updatedOn, row["sys_updated_on"]);
    }
  }

  // A file edited or removed by hand is written again; so is every flow when the form changes.
  std::ofstream(dir / "Generated_Flow_002-a0000002.yaml", std::ios::app) << "# edited\n";
  // Flow 2 no longer matches its hash and flow 3 has no file, while both timestamps still agree
  // with the instance. Only a look at the files themselves can find these two.
  fs::remove(dir / "Generated_Flow_003-a0000003.yaml");
  inst->ResetCounters();
  ASSERT_EQ(RunCli(args()).code, 0);
  EXPECT_EQ(fetchedFlows(), (std::set<std::string>{flowID(2), flowID(3)}));
  inst->ResetCounters();
  // Timestamps and hashes all still match here; the form recorded in the manifest is what makes
  // the fifty files out of date.
  ASSERT_EQ(RunCli(args({"--scope", fake::kGeneratedScope, "--with-uuid"})).code, 0);
  EXPECT_EQ(fetchedFlows().size(), static_cast<size_t>(kFlows));
  EXPECT_EQ(manifest().form, convert::ExportForm::WithIdentities);
}

TEST_F(ExportAllFixture, AFailedFlowIsListedAndTheOthersAreWritten) {
  fake::Config cfg;
  // The key is the text of the query, in the same form fetchedFlows looks for, so it is flow 3's
  // record read that gets the 500.
  cfg.queryStatus["sys_id=" + flowID(3)] = 500;
  // A step table refused for flow 9 (its snapshot's steps): written without
  // them, its document would lack steps, so that flow fails too.
  cfg.queryStatus["flow=" + fake::GeneratedID(9, "4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c") + "^ORDERBYorder"] = 403;
  start(cfg);
  auto r = RunCli(args({"--scope", fake::kGeneratedScopeID}));
  // One failed flow is enough for exit code 1, even though the other files are written and kept.
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(
      r.err.find("Failed: \"Generated Flow 003\" (" + flowID(3) + "): fetch flow record: ServiceNow API error 500: "),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Failed: \"Generated Flow 009\" (" + flowID(9) +
                       "): could not read the whole flow: sys_hub_action_instance_v2 fetch error: "
                       "ServiceNow API error 403: "),
            std::string::npos)
      << r.err;
  // The four numbers must add up: 48 written, 0 unchanged and 2 failed make the 50 flows listed.
  EXPECT_NE(r.err.find(": 50 flows, 48 written, 0 unchanged, 2 failed\n"), std::string::npos) << r.err;
  const convert::Manifest m = manifest();
  // A flow that fails on its first export has no earlier entry to keep, so it is left out of the
  // manifest. That absence is what makes the next run fetch it.
  EXPECT_EQ(m.flows.size(), static_cast<size_t>(kFlows - 2));
  EXPECT_FALSE(fs::exists(dir / "Generated_Flow_003-a0000003.yaml"));
  EXPECT_FALSE(fs::exists(dir / "Generated_Flow_009-a0000009.yaml"));

  // Once the instance answers, the next run fetches those flows only.
  inst->MutableConfig().queryStatus.clear();
  // The log still holds the failed run's reads of all the flows, so it has to be cleared before
  // the retry is measured.
  inst->ResetCounters();
  r = RunCli(args({"--scope", fake::kGeneratedScopeID}));
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(fetchedFlows(), (std::set<std::string>{flowID(3), flowID(9)}));
}

TEST_F(ExportAllFixture, AFlowReadInPartKeepsItsPreviousFileAndEntry) {
  start();
  ASSERT_EQ(RunCli(args()).code, 0);
  const fs::path file = dir / "Generated_Flow_002-a0000002.yaml";
  // Two texts are kept: fresh is what a complete write must give back, edited is what a failed run
  // must leave untouched.
  const std::string fresh = testsupport::ReadFile(file.string());
  // Edited by hand, so that the next run fetches this flow alone.
  std::ofstream(file, std::ios::app) << "# edited\n";
  const std::string edited = testsupport::ReadFile(file.string());
  const std::string index = testsupport::ReadFile((dir / "index.json").string());

  // One step table answers 500 once: the flow cannot be read whole.
  inst->MutableConfig().tableStatus["sys_hub_action_instance_v2"] = 500;
  // The status is used up after one answer, so the last run succeeds without a change to the
  // settings. As flow 2 is the only flow fetched, no other flow can receive the 500.
  inst->MutableConfig().tableStatusTimes["sys_hub_action_instance_v2"] = 1;
  auto r = RunCli(args());
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("Failed: \"Generated Flow 002\" (" + flowID(2) +
                       "): could not read the whole flow: sys_hub_action_instance_v2 fetch error: "
                       "ServiceNow API error 500: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(": 50 flows, 0 written, 49 unchanged, 1 failed\n"), std::string::npos) << r.err;
  // The edited text is still there, so the failed run neither replaced the file nor removed it.
  EXPECT_EQ(testsupport::ReadFile(file.string()), edited);
  // The old entry keeps the hash of the fresh text. The edited file does not match it, which is
  // why the following run fetches flow 2 again.
  EXPECT_EQ(testsupport::ReadFile((dir / "index.json").string()), index);

  // The next run fetches it again and writes it whole.
  inst->ResetCounters();
  r = RunCli(args());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(fetchedFlows(), std::set<std::string>{flowID(2)});
  EXPECT_EQ(testsupport::ReadFile(file.string()), fresh);
}

TEST_F(ExportAllFixture, FlowsGoneFromTheInstanceAreReportedAndTheirFilesKept) {
  start();
  // On a terminal, one bar over the flows, erased before the summary.
  auto first = testsupport::RunCliOnTerminal(100, args());
  ASSERT_EQ(first.code, 0) << first.err;
  // rfind with position 0 tests for a prefix: the first thing written to standard error has to be
  // the empty bar.
  EXPECT_EQ(first.err.rfind("\rExporting 0/50 flows [", 0), 0u) << first.err;
  EXPECT_NE(first.err.find("\rExporting 50/50 flows ["), std::string::npos);
  EXPECT_NE(first.err.find("\rExport into "), std::string::npos);
  auto rows = inst->Tables()["sys_hub_flow"];
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const auto& r) { return r["sys_id"] == flowID(10); }),
             rows.end());
  inst->SetTable("sys_hub_flow", rows);
  // The second pass starts from a manifest that already marks the flow as gone, so the report
  // cannot depend on the change having just been noticed.
  for (int run = 0; run < 2; ++run) {  // reported again until the file is deleted
    auto r = RunCli(args());
    // A flow that has gone is reported but is not a failure, so the exit code stays 0.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Gone from the instance, file kept: Generated_Flow_010-a000000a.yaml (\"Generated Flow "
                         "010\" (" +
                         flowID(10) + "))\n"),
              std::string::npos)
        << r.err;
  }
  EXPECT_TRUE(fs::exists(dir / "Generated_Flow_010-a000000a.yaml"));
  const convert::Manifest m = manifest();
  // The instance now lists 49 flows, but the entry of flow 10 is kept with its file, so the count
  // and the index positions do not move.
  ASSERT_EQ(m.flows.size(), static_cast<size_t>(kFlows));
  EXPECT_FALSE(m.flows[9].onInstance);

  // A renamed flow moves to its new file.
  setFlowField(2, "name", "Escalate Twice");
  // The timestamp has to move along with the name, as SetTable stores the rows just as they are
  // given.
  setFlowField(2, "sys_updated_on", "2026-05-01 08:00:00");
  ASSERT_EQ(RunCli(args()).code, 0);
  // Unlike the file of a flow that has gone, the old file of a renamed flow is removed. The id
  // part, a0000002, stays the same and ties the two names together.
  EXPECT_FALSE(fs::exists(dir / "Generated_Flow_002-a0000002.yaml"));
  EXPECT_TRUE(fs::exists(dir / "Escalate_Twice-a0000002.yaml"));
  EXPECT_EQ(manifest().flows[1].file, "Escalate_Twice-a0000002.yaml");
}

TEST_F(ExportAllFixture, UnsafeFlowNamesStayInsideTheFolder) {
  start();
  // No timestamps need to change in this test: the folder is still empty, so every flow is fetched
  // with the name it has now.
  setFlowField(4, "name", "../../escaped");
  setFlowField(5, "name", std::string("..\\..\\win\x01\x1b[31m/.."));
  setFlowField(6, "name", "index.json");
  setFlowField(8, "name", "");
  auto r = RunCli(args());
  ASSERT_EQ(r.code, 0) << r.err;
  // Nothing beside the folder; in it, one plain file per flow and the manifest.
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(root)) beside.push_back(e.path().filename().string());
  EXPECT_EQ(beside, std::vector<std::string>{"flows"});
  const convert::Manifest m = manifest();
  ASSERT_EQ(m.flows.size(), static_cast<size_t>(kFlows));
  // The leading dots and slashes are dropped, which leaves only "escaped" before the id.
  EXPECT_EQ(m.flows[3].file, "escaped-a0000004.yaml");
  // Leading dots and backslashes go, the run of two control characters and "[" becomes one
  // underscore, and the trailing "/.." is dropped: win, _, 31m.
  EXPECT_EQ(m.flows[4].file, "win_31m-a0000005.yaml");
  // The id and the extension are added even to a name that looks like a file name, so this flow
  // cannot overwrite the manifest.
  EXPECT_EQ(m.flows[5].file, "index.json-a0000006.yaml");
  EXPECT_EQ(m.flows[7].file, "flow-a0000008.yaml");
  expectManifestMatchesFolder(m, dir);
  // A slash taken from a name would show up here as a subdirectory.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_TRUE(e.is_regular_file()) << e.path();
}

TEST_F(ExportAllFixture, AQueryReachesTheInstanceOnlyAsTheQueryParameter) {
  start();
  // Text that would change the path or add parameters if it were spliced into the URL.
  const std::string query = "nameSTARTSWITHGenerated Flow 00^ORname=x/../../sys_user?a=1&sysparm_limit=1#f";
  // With --query there is no scope to look up, so after the reset the first logged request is the
  // listing itself.
  inst->ResetCounters();
  auto r = RunCli(args({"--query", query}));
  ASSERT_EQ(r.code, 0) << r.err;
  const auto listing = inst->Requests().front();
  EXPECT_EQ(listing.path, "/api/now/table/sys_hub_flow");
  // The whole text arrives as one parameter value, with only the sort order added at its end.
  EXPECT_EQ(listing.params.at("sysparm_query"), query + "^ORDERBYsys_id");
  // The page size is the program's own; the "sysparm_limit=1" inside the query has not become a
  // parameter.
  EXPECT_EQ(listing.params.at("sysparm_limit"), "500");
  // Flow 010 begins with "Generated Flow 01" and so falls outside the prefix, and the second
  // alternative matches no name.
  EXPECT_EQ(manifest().flows.size(), 9u);  // Generated Flow 001 to 009
}

TEST_F(ExportAllFixture, ABoundOnConnectionsHoldsEveryWorker) {
  fake::Config cfg;
  // The delay keeps requests open long enough to overlap. Without it the workers might never reach
  // the bound, and the exact peak expected below would depend on luck.
  cfg.latency = 5ms;
  start(cfg);
  auto r = RunCli(args({"--scope", fake::kGeneratedScopeName, "--connections", "3"}));
  ASSERT_EQ(r.code, 0) << r.err;
  // Equality checks both sides: no more than three requests at once, and all three slots really
  // used.
  EXPECT_EQ(inst->PeakConcurrency(), 3);
  EXPECT_LE(inst->ConnectionCount(), 3u);
}

TEST_F(ExportAllFixture, OptionsAreCheckedBeforeAnyRequest) {
  start();
  // Each case pairs the extra options with the complete text of standard error, so any additional
  // output fails it too. "0" lies below the range, and "8x" shows that a leading number is not
  // enough.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{}, "Error: --export-all needs --scope <scope> or --query <encoded query>\n"},
      {{"--scope", "x", "--query", "y"}, "Error: give --export-all either --scope or --query, not both\n"},
      {{"--scope", "x^ORsys_id!=0"}, "Error: --scope holds \"^\", which no scope name has\n"},
      {{"--query", "name=a\nb"}, "Error: --query holds a control character\n"},
      {{"--query", " "}, "Error: --query is empty\n"},
      {{"--scope", "x", "--connections", "0"}, "Error: --connections must be a whole number from 1 to 64, got \"0\"\n"},
      {{"--scope", "x", "--connections", "8x"},
       "Error: --connections must be a whole number from 1 to 64, got \"8x\"\n"},
  };
  for (const auto& [extra, message] : cases) {
    inst->ResetCounters();
    auto r = RunCli(args(extra));
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, message);
    EXPECT_EQ(inst->RequestCount(), 0u);
  }
  // Kept apart from the table because an unknown scope can only be found out by asking the
  // instance, so a request is made here.
  auto unknown = RunCli(args({"--scope", "x_nobody"}));
  EXPECT_EQ(unknown.code, 1);
  EXPECT_EQ(unknown.err, "Error: no application scope is named \"x_nobody\"\n");
  // The folder is not created until the scope has been found, so none of these runs may leave one
  // behind.
  EXPECT_FALSE(fs::exists(dir));
}

#ifndef _WIN32
TEST_F(ExportAllFixture, AnInterruptLeavesNoHalfFile) {
  fake::Config cfg;
  // Slows the export down so that the signal arrives with flows still to fetch.
  cfg.latency = 50ms;
  start(cfg);
  // A separate process is needed, because the signal has to end the exporter and not the test
  // program.
  testsupport::BinaryProcess proc(args());
  // Interrupt once some flows are written and most are not.
  auto yamlFiles = [&] {
    size_t n = 0;
    // The folder may not exist yet when polling begins. With an error code the iterator is then
    // simply empty instead of throwing.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) n += e.path().extension() == ".yaml" ? 1 : 0;
    return n;
  };
  // Waits at most 2000 * 5 ms = 10 s. If three files never appear the test still goes on, and the
  // check for at least three entries fails.
  for (int i = 0; i < 2000 && yamlFiles() < 3; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(proc.Signal(SIGINT));
  const auto code = proc.WaitForExit(10s);
  ASSERT_TRUE(code) << "tavrine did not end after the interrupt";
  EXPECT_EQ(*code, 1);
  EXPECT_NE(proc.Err().find("Error: context canceled\n"), std::string::npos) << proc.Err();
  // Every file in the folder is complete and listed; no temporary file is left.
  const convert::Manifest m = manifest();
  EXPECT_GE(m.flows.size(), 3u);
  // Fewer entries than flows proves that the interrupt came during the export and not after it.
  EXPECT_LT(m.flows.size(), static_cast<size_t>(kFlows));
  std::set<std::string> listed;
  for (const auto& e : m.flows) listed.insert(e.file);
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name != "index.json") {
      // The opposite direction to expectManifestMatchesFolder: a leftover temporary file would be
      // in the folder but not in the manifest.
      EXPECT_EQ(listed.count(name), 1u) << name;
    }
  }
  expectManifestMatchesFolder(m, dir);
}
#endif

}  // namespace
