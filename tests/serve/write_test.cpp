// POST /plan and POST /apply against the fake instance: the plan is the one
// --create or --update --dry-run shows, nothing is written until it is
// applied, exactly the reviewed plan is written and only once, and a change
// on the instance since the plan is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_instance.h"
#include "platform/os.h"
#include "serve_support.h"

namespace {

using servetest::Browser;
using servetest::Running;
using testsupport::RunCli;

std::string writeTemp(const std::string& text) { return testsupport::WriteTempYAML(text, "tavrine-serve-plan-"); }

// Gives a test its own fake instance, a page server and a browser already signed in to that
// instance. Members are destroyed in reverse order, so the browser goes first, then the server,
// and the instance they talk to goes last; keep the declarations in this order.
struct WriteFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst = testsupport::StartSampleInstance();
  // The process id keeps test processes that run side by side out of each other's backups. Tests
  // in one process get the same path, which is why TearDown removes it.
  std::string home = platform::JoinPath(platform::TempDir(), "tavrine-serve-home-" + std::to_string(::getpid()));
  std::unique_ptr<Running> server;
  std::unique_ptr<Browser> browser;

  // A fatal failure here makes GoogleTest skip the test body, so the tests can use the browser and
  // its session without checking them again.
  void SetUp() override {
    ASSERT_TRUE(inst);
    auto settings = servetest::TestSettings();
    // The server's backups go under the same directory that cli() passes as HOME, so one removal
    // cleans up after both.
    settings.backupHome = home;
    server = std::make_unique<Running>(std::move(settings));
    browser = std::make_unique<Browser>(*server);
    auto in = browser->SignIn(inst->BaseURL());
    ASSERT_TRUE(in);
    ASSERT_EQ(in->status, 201) << in->body;
    // Forgets the requests made while signing in, so that the tests count only their own.
    inst->ResetCounters();
  }
  void TearDown() override {
    std::error_code ec;
    // With the error code nothing is thrown, and a directory that was never created is no error:
    // many tests here write no backup.
    std::filesystem::remove_all(home, ec);
  }
  // Runs the command line against the same instance as the server, to prepare flows, to act as
  // someone else, or to give the output the page must match. Colour is off because the plan's text
  // is compared with this output as a whole.
  testsupport::RunResult cli(std::vector<std::string> extra) const {
    std::vector<std::string> a{"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--no-color"};
    a.insert(a.end(), extra.begin(), extra.end());
    return RunCli(a, {{"HOME", home}});
  }
  // Posts with the browser's session and returns the answer as JSON. A wrong status is recorded
  // but the body is still returned, so that a test can go on to look at the error in it; with no
  // answer at all the result is a JSON null.
  nlohmann::json post(const std::string& path, const std::string& body, int status, const char* type) {
    auto res = browser->Post(path, body, type);
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, status) << res->body;
    // With exceptions turned off, a body that is not JSON gives a discarded value instead of
    // throwing out of the test.
    return nlohmann::json::parse(res->body, nullptr, false);
  }
  nlohmann::json plan(const std::string& yaml, int status = 200) {
    return post("/api/v1/plan", yaml, status, "application/yaml");
  }
  // Sends the digest and nothing else, so the server itself must still hold the plan that was
  // reviewed.
  nlohmann::json apply(const std::string& digest, int status = 200) {
    return post("/api/v1/apply", nlohmann::json{{"digest", digest}}.dump(), status, "application/json");
  }
};

TEST_F(WriteFixture, ANewFlowIsPlannedThenWrittenOnce) {
  const std::string yaml = RunCli({"--init"}).out;
  const auto p = plan(yaml);
  EXPECT_EQ(p["kind"], "create");
  ASSERT_EQ(p["digest"].get<std::string>().size(), 64u);
  // The plan is the command's, records for records.
  const auto command = nlohmann::json::parse(cli({"--create", writeTemp(yaml), "--dry-run", "--output", "json"}).out);
  // The outer "plan" is the whole object that the command prints as JSON; the inner one is its
  // list of records.
  const size_t records = p["plan"]["plan"].size();
  EXPECT_EQ(records, command["plan"].size());
  EXPECT_EQ(p["plan"]["summary"], command["summary"]);
  EXPECT_NE(p["text"].get<std::string>().find("Plan:"), std::string::npos) << p["text"];
  // The page's plan and the command's dry run have both run by now, so this covers the two of
  // them.
  for (const auto& req : inst->Requests()) EXPECT_EQ(req.method, "GET") << req.target;

  const auto done = apply(p["digest"]);
  EXPECT_EQ(done["kind"], "create");
  // The flow's id is already settled in the plan, and the written flow must have that same id.
  EXPECT_EQ(done["sys_id"], p["sys_id"]);
  EXPECT_EQ(done["records"], records);
  // One write for each planned record, with nothing extra and nothing sent twice.
  EXPECT_EQ(inst->Writes().size(), records);
  EXPECT_EQ(cli({"--export", done["sys_id"]}).code, 0);
  // A plan is applied once.
  apply(p["digest"], 404);
  // The count has not moved, so the second apply was refused before it wrote anything.
  EXPECT_EQ(inst->Writes().size(), records);
}

TEST_F(WriteFixture, AnUpdateIsTheCommandsAndKeepsABackup) {
  const auto made = nlohmann::json::parse(cli({"--create", writeTemp(RunCli({"--init"}).out), "--output", "json"}).out);
  const std::string id = made["sys_id"];
  const std::string exported = cli({"--export", id, "--with-uuid"}).out;
  std::string edited = exported;
  // The newline is part of the text sought, so only a name that ends there matches, not a longer
  // one that begins the same way.
  const std::string from = "name: My Flow\n";
  ASSERT_NE(edited.find(from), std::string::npos) << edited;
  edited.replace(edited.find(from), from.size(), "name: My Flow, reviewed\n");
  const auto p = plan(edited);
  EXPECT_EQ(p["kind"], "update");
  EXPECT_EQ(p["text"], cli({"--update", writeTemp(edited), "--dry-run"}).out);
  const auto done = apply(p["digest"]);
  EXPECT_EQ(done["kind"], "update");
  // The edit touched only the name, so a single record may change even though the whole definition
  // was sent.
  EXPECT_EQ(done["changed"], 1);
  const std::string backup = done["backup"];
  // A search from the end that may match only at position 0 is a test for a prefix: the backup
  // lies under the home set in SetUp.
  EXPECT_EQ(backup.rfind(home, 0), 0u) << backup;
  EXPECT_TRUE(std::filesystem::exists(backup));
  EXPECT_NE(cli({"--export", id}).out.find("name: My Flow, reviewed\n"), std::string::npos);
}

TEST_F(WriteFixture, AChangeOnTheInstanceAfterThePlanIsRefused) {
  const auto made = nlohmann::json::parse(cli({"--create", writeTemp(RunCli({"--init"}).out), "--output", "json"}).out);
  const std::string id = made["sys_id"];
  std::string edited = cli({"--export", id, "--with-uuid"}).out;
  // 14 is the length of "name: My Flow" with its newline, so exactly that line is replaced.
  edited.replace(edited.find("name: My Flow\n"), 14, "name: Mine\n");
  const auto p = plan(edited);
  ASSERT_FALSE(p["digest"].get<std::string>().empty()) << p;
  // Someone else changes the flow before the plan is applied.
  std::string theirs = cli({"--export", id, "--with-uuid"}).out;
  theirs.replace(theirs.find("name: My Flow\n"), 14, "name: Theirs\n");
  ASSERT_EQ(cli({"--update", writeTemp(theirs)}).code, 0);
  // The other person's update has just written to the instance. Without this reset those writes
  // would make the last check fail.
  inst->ResetCounters();
  const auto refused = apply(p["digest"], 409);
  EXPECT_NE(refused["error"].get<std::string>().find("changed on the instance"), std::string::npos) << refused;
  EXPECT_TRUE(inst->Writes().empty());
}

TEST_F(WriteFixture, ARefusedPlanDropsTheSessionsCopySoTheNextReviewIsFresh) {
  const auto made = nlohmann::json::parse(cli({"--create", writeTemp(RunCli({"--init"}).out), "--output", "json"}).out);
  const std::string id = made["sys_id"];
  const std::string exportPath = "/api/v1/flows/" + id + "/export?with_uuid=true";
  auto first = browser->Get(exportPath);  // the session keeps this copy
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;
  // Someone else changes the flow; the page's copy is now stale.
  std::string theirs = cli({"--export", id, "--with-uuid"}).out;
  theirs.replace(theirs.find("name: My Flow\n"), 14, "name: Theirs\n");
  ASSERT_EQ(cli({"--update", writeTemp(theirs)}).code, 0);
  std::string mine = first->body;
  mine.replace(mine.find("name: My Flow\n"), 14, "name: Mine\n");
  // The edit is based on the stale copy, so it is refused already when planned, before there is a
  // digest to apply.
  plan(mine, 409);
  // The next review starts from the flow as it is now, and plans.
  auto again = browser->Get(exportPath);
  ASSERT_TRUE(again);
  // This has to be fatal: if the text were missing, find would return npos and the replace below
  // would throw.
  ASSERT_NE(again->body.find("name: Theirs\n"), std::string::npos) << again->body;
  std::string redone = again->body;
  redone.replace(redone.find("name: Theirs\n"), 13, "name: Mine\n");
  EXPECT_FALSE(plan(redone)["digest"].get<std::string>().empty());
}

TEST_F(WriteFixture, WhatCannotBePlannedIsSaid) {
  // Not a valid definition: the validation, as /validate gives it.
  const auto invalid = plan("name: x\nsteps: []\n", 422);
  EXPECT_TRUE(invalid["validation"].is_object()) << invalid;
  // The published sample flow: its steps are its snapshot's.
  std::string exported = cli({"--export", testsupport::kFlow2, "--with-uuid"}).out;
  // The 17 characters are the key, the colon, the space and the quoted 10, so only the value
  // changes and the YAML stays valid.
  exported.replace(exported.find("max_results: \"10\""), 17, "max_results: \"20\"");
  const auto refused = plan(exported, 422);
  EXPECT_NE(refused["error"].get<std::string>().find("published snapshot"), std::string::npos) << refused;
  // The refusal still carries the plan's text, so the reader can see which change was not
  // accepted.
  EXPECT_NE(refused["text"].get<std::string>().find("max_results"), std::string::npos) << refused;
  // A state-changing call needs the token.
  auto res = browser->raw().Post("/api/v1/plan", {{"Origin", server->origin()}, {"Cookie", browser->cookie()}},
                                 RunCli({"--init"}).out, "application/yaml");
  ASSERT_TRUE(res);
  // The request has the right origin, a signed-in session and a definition that can be planned, so
  // only the missing token is left as the reason for the 403.
  EXPECT_EQ(res->status, 403);
  EXPECT_TRUE(inst->Writes().empty());
}

}  // namespace
