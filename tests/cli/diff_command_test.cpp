// --diff A B against the fake instance: each kind of edit found the same way
// whether the sides are files, flows on the instance or one of each; what
// does not change meaning is not shown; exit codes as diff's.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "fake_instance.h"
#include "platform/os.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "support/test_support.h"
#include "support/document_edits.h"

namespace {

using testsupport::kFlow1;
using testsupport::kFlow2;
using testsupport::RunCli;
using testsupport::RunResult;

std::string writeTemp(const std::string& text) { return testsupport::WriteTempYAML(text, "tavrine-diff-"); }

// The output without its first `n` lines.
std::string dropLines(const std::string& s, int n) {
  size_t at = 0;
  for (int i = 0; i < n && at != std::string::npos; ++i) {
    at = s.find('\n', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "" : s.substr(at);
}

// The first line of each block: "~ step steps[1] \"If\" (if)".
std::vector<std::string> blockHeads(const std::string& out) {
  std::vector<std::string> heads;
  size_t at = 0;
  while (at < out.size()) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    if (line.size() > 2 && line[1] == ' ' && std::string("+~>-").find(line[0]) != std::string::npos &&
        line.rfind("--- ", 0) != 0 && line.rfind("+++ ", 0) != 0) {
      heads.push_back(line);
    }
    at = end + 1;
  }
  return heads;
}

struct DiffFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  void SetUp() override {
    inst = testsupport::StartSampleInstance();
    ASSERT_TRUE(inst);
    testsupport::AddCreateDefinitions(*inst);
  }
  std::vector<std::string> auth() { return {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin"}; }
  RunResult diff(const std::string& a, const std::string& b, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = auth();
    args.insert(args.end(), {"--diff", a, b, "--no-color"});
    args.insert(args.end(), extra.begin(), extra.end());
    return RunCli(args);
  }
  std::string exported(const std::string& sysID, bool withUUID) {
    std::vector<std::string> a = auth();
    a.insert(a.end(), {"--export", sysID});
    if (withUUID) a.push_back("--with-uuid");
    auto r = RunCli(a);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  // A new flow on the instance made from `def`; its sys_id.
  std::string created(schema::FlowDef def) {
    // The sample shows pills by display labels, which name no field: a copy
    // refuses them, so here they stand as plain text on both sides.
    std::string text = schema::Write(def);
    for (const char* mark : {"\xe2\x80\xb9", "\xe2\x80\xba"}) {
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) text.replace(at, 3, "|");
    }
    std::vector<std::string> a = auth();
    a.insert(a.end(), {"--create", writeTemp(text), "--output", "json"});
    auto r = RunCli(a);
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    return j.is_object() ? j.value("sys_id", "") : "";
  }
};

schema::StepDef logStep(const std::string& message) {
  schema::StepDef s;
  s.SetType(schema::StepType::Action, "log");
  s.Name = "Log";
  s.Inputs["message"].String = message;
  return s;
}

// One edit of each kind, made to sample flow 1, found alike between two
// files, a flow on the instance and a file, and two flows on the instance
// (each made from a file by --create).
TEST_F(DiffFixture, EachKindOfEditShowsTheSameFromFilesAndFromTheInstance) {
  auto parsed = schema::Parse(exported(kFlow1, true));
  ASSERT_TRUE(parsed) << parsed.error().message();
  const schema::FlowDef base = std::move(*parsed);
  const std::string basePath = writeTemp(schema::Write(base));
  const std::string baseCreated = created(base);
  ASSERT_EQ(baseCreated.size(), 32u);

  // An instance names an action step after its action, so a renamed step
  // is compared between files and a file and the instance only.
  enum class Sides { All, WithAFile };
  struct Edit {
    const char* name;
    std::function<void(schema::FlowDef&)> apply;
    std::vector<std::string> want;
    Sides sides = Sides::All;
  };
  const Edit edits[] = {
      {"nothing", [](schema::FlowDef&) {}, {}},
      {"rename a step",
       [](schema::FlowDef& d) { d.Steps[3].Do.edit()[0].Name = "Ask the manager"; },
       {"~ step steps[3].do[0] \"Ask the manager\" (action: ask_for_approval)"},
       Sides::WithAFile},
      {"change an input",
       [](schema::FlowDef& d) { d.Steps[5].Inputs["level"].String = "warn"; },
       {"~ step steps[5] \"Log\" (action: log)"}},
      {"add a step",
       [](schema::FlowDef& d) { d.Steps.insert(d.Steps.begin() + 6, logStep("done")); },
       {"+ step steps[6] \"Log\" (action: log)"}},
      {"remove a step",
       [](schema::FlowDef& d) { d.Steps.erase(d.Steps.begin() + 5); },
       {"- step steps[5] \"Log\" (action: log)"}},
      {"move a step into an If's branch",
       [](schema::FlowDef& d) {
         schema::StepDef log = d.Steps[5];
         d.Steps.erase(d.Steps.begin() + 5);
         d.Steps[1].Else.edit().push_back(std::move(log));
       },
       {"> step steps[1].else[1] \"Log\" (action: log)"}},
      {"reorder two steps",
       [](schema::FlowDef& d) { std::swap(d.Steps[4], d.Steps[5]); },
       // One of the two moved; the step after them did not.
       {"> step steps[5] \"Do the following in Parallel\" (parallel)"}},
      {"change the trigger's table",
       [](schema::FlowDef& d) { d.Trigger->Table = "problem"; },
       {"~ trigger \"record_created_or_updated\""}},
      {"change the flow's description",
       [](schema::FlowDef& d) { d.Description = "Escalates critical incidents."; },
       {"~ flow \"Incident Escalation\""}},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    schema::FlowDef edited = base;
    e.apply(edited);
    const std::string editedPath = writeTemp(schema::Write(edited));
    const int want = e.want.empty() ? 0 : 1;

    auto files = diff(basePath, editedPath);
    EXPECT_EQ(files.code, want) << files.err;
    EXPECT_EQ(blockHeads(files.out), e.want) << files.out;

    auto fileAndInstance = diff(kFlow1, editedPath);
    EXPECT_EQ(fileAndInstance.code, want) << fileAndInstance.err;
    // The same blocks; only the line naming the older side differs.
    EXPECT_EQ(dropLines(fileAndInstance.out, 1), dropLines(files.out, 1));

    if (e.sides == Sides::WithAFile) continue;
    const std::string editedCreated = created(edited);
    auto instances = diff(baseCreated, editedCreated);
    EXPECT_EQ(instances.code, want) << instances.err;
    EXPECT_EQ(dropLines(instances.out, 2), dropLines(files.out, 2));
  }
}

// The fields of a change, old → new, and the counts.
TEST_F(DiffFixture, ShowsEachChangedFieldOldToNew) {
  const std::string text = exported(kFlow2, true);
  const std::string path = writeTemp(testsupport::Replaced(
      testsupport::Replaced(text, "        max_results: \"10\"\n", "        max_results: \"20\"\n"),
      "    - id: set_flow_variables\n", "    - action: log\n      name: Log\n    - id: set_flow_variables\n"));
  auto r = diff(kFlow2, path);
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_EQ(r.out, "--- flow " + std::string(kFlow2) + " on the instance\n+++ " + path +
                       "\n"
                       "~ step steps[0] \"Look Up Records\" (action: Look Up Records)\n"
                       "    inputs.max_results: \"10\" \xe2\x86\x92 \"20\"\n"
                       "+ step steps[1] \"Log\" (action: log)\n"
                       "\n"
                       "1 added, 1 changed, 0 removed.\n");

  auto j = diff(kFlow2, path, {"--output", "json"});
  EXPECT_EQ(j.code, 1) << j.err;
  auto changes = nlohmann::json::parse(j.out);
  EXPECT_EQ(changes["summary"], nlohmann::json::parse(R"({"add":1,"change":1,"move":0,"remove":0})"));
  EXPECT_EQ(changes["changes"][0]["fields"][0],
            nlohmann::json::parse(R"({"field":"inputs.max_results","old":"10","new":"20"})"));
  EXPECT_EQ(changes["changes"][1]["change"], "added");

  auto same = diff(kFlow2, kFlow2, {"--output", "json"});
  EXPECT_EQ(same.code, 0) << same.err;
  EXPECT_EQ(nlohmann::json::parse(same.out)["changes"], nlohmann::json::array());
}

// Key order, quoting, comments, the export's form and identities do not
// show unless --with-uuid asks for the identities.
TEST_F(DiffFixture, WhatDoesNotChangeMeaningIsNotShown) {
  auto plain = diff(writeTemp(exported(kFlow1, false)), kFlow1);
  EXPECT_EQ(plain.code, 0) << plain.out << plain.err;
  EXPECT_EQ(plain.out, "No differences.\n");

  std::string relaid = "# kept in git\n" + exported(kFlow1, true);
  relaid = testsupport::Replaced(relaid, "name: Incident Escalation\n", "name: 'Incident Escalation'  # the flow\n");
  relaid = testsupport::Replaced(relaid, "      action: lookup_record\n      name: Look Up Record\n",
                                 "      name: \"Look Up Record\"\n      action: lookup_record\n");
  relaid = testsupport::Replaced(relaid, "updated_by: flow.admin", "updated_by: jane.doe");
  const std::string path = writeTemp(relaid);
  auto r = diff(kFlow1, path);
  EXPECT_EQ(r.code, 0) << r.out << r.err;

  auto withIdentities = diff(kFlow1, path, {"--with-uuid"});
  EXPECT_EQ(withIdentities.code, 1) << withIdentities.err;
  EXPECT_NE(withIdentities.out.find("~ metadata _metadata\n    updated_by: \"flow.admin\" \xe2\x86\x92 \"jane.doe\"\n"),
            std::string::npos)
      << withIdentities.out;
}

TEST_F(DiffFixture, TroubleExitsWithTwo) {
  const std::string good = writeTemp(exported(kFlow2, false));
  const std::string bad = writeTemp("name: [unclosed\n");
  const std::string missingFlow = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {"one side", {"--diff", good}, "--diff compares two flows"},
      {"three sides", {"--diff", good, good, good}, "(got 3)"},
      {"neither file nor sys_id", {"--diff", good, "no-such-file.yaml"}, "is neither a definition file nor"},
      {"a file that does not read", {"--diff", bad, good}, "parse YAML"},
      {"a sys_id without an instance", {"--diff", good, kFlow2}, "--instance is required for --diff"},
      // A comparison is text or JSON: a report format of --validate is trouble, not "differ".
      {"a report format", {"--diff", good, bad, "--output", "sarif"}, "--output sarif works only with --validate"},
      {"a flow the instance lacks",
       {"--diff", good, missingFlow, "--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin"},
       "not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = RunCli(c.args, {{"SN_INSTANCE", ""}});
    EXPECT_EQ(r.code, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  auto json = RunCli({"--diff", good, "--output", "json"});
  EXPECT_EQ(json.code, 2);
  EXPECT_TRUE(nlohmann::json::parse(json.out).contains("error")) << json.out;
}

// Both sides may be given as `--diff A B` or `--diff A --diff B`, with options
// after them; a path that names a file is read even when it looks like a
// sys_id, so no instance is asked.
TEST_F(DiffFixture, SidesAreFilesFirstInEitherSpelling) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("tavrine-diff-" + std::string(kFlow1));
  std::filesystem::create_directories(dir);
  const std::string named = (dir / kFlow2).string();
  {
    std::error_code ec;
    platform::WritePrivateFile(named, exported(kFlow2, true), ec);
    ASSERT_FALSE(ec) << ec.message();
  }
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  inst->ResetCounters();
  auto asFile = RunCli({"--diff", kFlow2, "--diff", kFlow2, "--no-color"}, {{"SN_INSTANCE", ""}});
  auto interspersed = RunCli({"--diff", kFlow2, kFlow2, "--no-color"}, {{"SN_INSTANCE", ""}});
  std::filesystem::current_path(cwd);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(asFile.code, 0) << asFile.err;
  EXPECT_EQ(interspersed.code, 0) << interspersed.err;
  EXPECT_EQ(inst->RequestCount(), 0u);
}

}  // namespace
