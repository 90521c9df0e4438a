// --update's writes against the fake instance: a flow made with --create is
// exported, edited and updated, and exported again. Each edit lands as
// written, unchanged steps keep their records, a failed or interrupted run
// leaves the records as they were, and the backup puts the flow back.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "fake_instance.h"
#include "platform/os.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "support/test_support.h"
#include "util/text.h"
#include "support/document_edits.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RunCli;

constexpr const char* kTriage = R"(name: Triage
type: flow
run_as: system
trigger:
  type: record_created
  table: incident
variables:
  - name: note
    label: Note
    type: string
steps:
  - action: lookup_record
    id: find
    name: Look Up Record
    inputs:
      table: incident
      conditions: "number=$trigger.current.number"
  - if: priority is 1
    name: If
    inputs:
      condition: "$trigger.current.priority=1"
    then:
      - action: log
        name: Log
        inputs:
          message: urgent
    else:
      - action: log
        name: Log
        inputs:
          message: routine
  - action: update_record
    name: Update Record
    inputs:
      table: incident
      record: $find.record
      values:
        work_notes: Seen
  - action: log
    name: Log
    inputs:
      message: done
)";

std::string writeTemp(const std::string& text) { return testsupport::WriteTempYAML(text, "tavrine-update-"); }

// A field as text: a plain value, or the value of a {value, display_value} pair.
std::string textOf(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object() && v.contains("value") && v["value"].is_string()) return v["value"].get<std::string>();
  return v.is_null() ? "" : v.dump();
}

// Every row by table and sys_id, each field as text, without the stamps the
// instance keeps for itself and without empty fields (the Table API does not
// tell an empty field from a missing one): what a taken-back run must leave
// as it found it.
using Content = std::map<std::string, std::map<std::string, std::map<std::string, std::string>>>;
Content contentOf(const std::map<std::string, nlohmann::json>& tables) {
  const std::set<std::string> stamps = {"sys_updated_on", "sys_updated_by", "sys_mod_count", "sys_created_on",
                                        "sys_created_by"};
  Content out;
  for (const auto& [table, rows] : tables) {
    for (const auto& row : rows) {
      auto& fields = out[table][textOf(row.value("sys_id", nlohmann::json()))];
      for (auto it = row.begin(); it != row.end(); ++it) {
        const std::string text = textOf(it.value());
        if (!text.empty() && stamps.count(it.key()) == 0) fields[it.key()] = text;
      }
    }
  }
  return out;
}

// The first differences between two contents, one line each; empty when equal.
std::string differences(const Content& before, const Content& after) {
  std::string out;
  int shown = 0;
  auto note = [&](const std::string& line) {
    if (++shown <= 10) out += line + "\n";
  };
  std::set<std::string> tables;
  for (const auto& [t, rows] : before) tables.insert(t);
  for (const auto& [t, rows] : after) tables.insert(t);
  for (const auto& t : tables) {
    const auto b = before.count(t) ? before.at(t) : Content::mapped_type{};
    const auto a = after.count(t) ? after.at(t) : Content::mapped_type{};
    for (const auto& [id, fields] : b) {
      if (a.count(id) == 0) {
        note(t + " " + id + " is gone");
      } else if (a.at(id) != fields) {
        for (const auto& [f, v] : fields) {
          const std::string now = a.at(id).count(f) ? a.at(id).at(f) : "";
          if (now != v) note(t + " " + id + " " + f + ": " + v.substr(0, 60) + " -> " + now.substr(0, 60));
        }
        for (const auto& [f, v] : a.at(id)) {
          if (fields.count(f) == 0) note(t + " " + id + " " + f + ": (none) -> " + v.substr(0, 60));
        }
      }
    }
    for (const auto& [id, fields] : a) {
      if (b.count(id) == 0) note(t + " " + id + " is new");
    }
  }
  return out;
}

// Step uuid -> sys_id, from an export's _metadata.
std::map<std::string, std::string> stepRecords(const std::string& exported) {
  std::map<std::string, std::string> out;
  auto def = schema::Parse(exported);
  EXPECT_TRUE(def) << (def ? "" : def.error().message());
  if (!def || !def->Metadata) return out;
  for (const auto& [uiid, step] : def->Metadata->Steps) out[uiid] = step.SysID;
  return out;
}

struct UpdateWritesFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  std::string flowID, exported, home;

  void SetUp() override { start({}); }

  void start(fake::Config cfg) {
    inst = testsupport::StartSampleInstance(std::move(cfg));
    ASSERT_TRUE(inst);
    std::error_code ec;
    home = platform::JoinPath(platform::TempDir(), "tavrine-home-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home, ec);
    auto made = run({"--create", writeTemp(kTriage), "--output", "json"});
    ASSERT_EQ(made.code, 0) << made.err;
    flowID = nlohmann::json::parse(made.out).value("sys_id", "");
    exported = exportFlow();
    inst->ResetCounters();
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  testsupport::RunResult run(std::vector<std::string> args) {
    std::vector<std::string> a = {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--no-color"};
    a.insert(a.end(), args.begin(), args.end());
    return RunCli(a, {{"HOME", home}});
  }
  std::string exportFlow() {
    auto r = run({"--export", flowID, "--with-uuid"});
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  testsupport::RunResult update(const std::string& text, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = {"--update", writeTemp(text)};
    a.insert(a.end(), extra.begin(), extra.end());
    return run(a);
  }
};

// The edits a team makes to an exported flow, each against the export of
// the Triage flow above.
struct Edit {
  const char* name;
  std::function<std::string(const std::string&)> apply;
  int added, changed, removed;
};

// The lines of the top-level step whose id is `id`, taken out of `text`.
std::string takeStep(std::string& text, const std::string& id) {
  const std::string head = "    - id: " + id + "\n";
  const size_t from = text.find(head);
  EXPECT_NE(from, std::string::npos) << id;
  if (from == std::string::npos) return "";
  size_t to = text.find("\n    - id: ", from + head.size());
  const size_t meta = text.find("\n_metadata:", from);
  to = (to == std::string::npos || to > meta ? meta : to) + 1;
  std::string step = text.substr(from, to - from);
  text.erase(from, to - from);
  return step;
}

// The lines indented four more spaces, as a step one level deeper is.
std::string deeper(const std::string& lines) {
  std::string out;
  for (auto line : util::Split(lines, "\n")) {
    if (!line.empty()) out += "    " + std::string(line) + "\n";
  }
  return out;
}

std::string renameFlow(const std::string& s) {
  return testsupport::Replaced(s, "name: Triage\n", "name: Triage of incidents\n");
}
std::string changeInput(const std::string& s) {
  return testsupport::Replaced(s, "message: done\n", "message: finished\n");
}
// The step's other input is a pill, which the instance keeps as it is.
std::string changeInputBesideAPill(const std::string& s) {
  return testsupport::Replaced(
      s, "        record: '\xe2\x80\xb9Step 1 - Look Up Record: record\xe2\x80\xba'\n        table: incident\n",
      "        record: '\xe2\x80\xb9Step 1 - Look Up Record: record\xe2\x80\xba'\n        table: problem\n");
}
std::string changeComment(const std::string& s) {
  return testsupport::Replaced(s, "      action: update_record\n",
                               "      comment: Mark it seen\n      action: update_record\n");
}
std::string changeTriggerTable(const std::string& s) {
  return testsupport::Replaced(s, "    type: record_created\n    table: incident\n",
                               "    type: record_created\n    table: problem\n");
}
std::string addStep(const std::string& s) {
  return testsupport::Replaced(s, "_metadata:\n",
                               "    - id: log_4\n"
                               "      action: log\n"
                               "      name: Log\n"
                               "      inputs:\n"
                               "        message: extra\n"
                               "_metadata:\n");
}
std::string removeStep(const std::string& s) {
  std::string out = s;
  takeStep(out, "log_3");
  return out;
}
std::string moveIntoIf(const std::string& s) {
  std::string out = s;
  const std::string step = takeStep(out, "update_record");
  return testsupport::Replaced(out, "            message: urgent\n", "            message: urgent\n" + deeper(step));
}
std::string reorder(const std::string& s) {
  std::string out = s;
  const std::string step = takeStep(out, "update_record");
  return testsupport::Replaced(out, "_metadata:\n", step + "_metadata:\n");
}
std::string addLookup(const std::string& s) {
  return testsupport::Replaced(s, "_metadata:\n",
                               "    - id: look_up_record_2\n"
                               "      action: lookup_record\n"
                               "      name: Look Up Record\n"
                               "      inputs:\n"
                               "        table: problem\n"
                               "_metadata:\n");
}
std::string combined(const std::string& s) {
  return moveIntoIf(addLookup(removeStep(changeTriggerTable(changeInput(renameFlow(s))))));
}

std::vector<Edit> edits() {
  return {
      {"rename the flow", renameFlow, 0, 1, 0},
      {"change an input", changeInput, 0, 1, 0},
      {"change an input beside a pill", changeInputBesideAPill, 0, 1, 0},
      {"change a comment", changeComment, 0, 1, 0},
      {"change the trigger table", changeTriggerTable, 0, 1, 0},
      {"add a step", addStep, 1, 0, 0},
      {"remove a step", removeStep, 0, 0, 1},
      {"move a step into an If", moveIntoIf, 0, 1, 0},
      // The step put after another is the one that moved.
      {"reorder two steps", reorder, 0, 1, 0},
      {"all of them at once", combined, 1, 3, 1},
  };
}

TEST_F(UpdateWritesFixture, EachEditLandsAsWritten) {
  for (const auto& e : edits()) {
    SCOPED_TRACE(e.name);
    start({});
    const std::string edited = e.apply(exported);
    const auto before = stepRecords(exported);
    auto r = update(edited);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find(": " + std::to_string(e.added) + " added, " + std::to_string(e.changed) + " changed, " +
                         std::to_string(e.removed) + " removed.\n"),
              std::string::npos)
        << r.out;
    const std::string again = exportFlow();
    EXPECT_EQ(testsupport::WithoutIdentities(again), testsupport::WithoutIdentities(edited));
    // Steps the edit kept keep their records.
    const auto after = stepRecords(again);
    for (const auto& [uiid, sysID] : before) {
      if (edited.substr(0, edited.find("_metadata:")).find(uiid) == std::string::npos) continue;
      auto it = after.find(uiid);
      ASSERT_NE(it, after.end()) << uiid;
      EXPECT_EQ(it->second, sysID) << uiid;
    }
    for (const auto& w : inst->Writes()) EXPECT_NE(w.method, "PUT") << w.target;
    // Every field written is a column a real instance has.
    EXPECT_EQ(util::Join(testsupport::FieldsThatAreNotColumns(inst->Writes()), " "), "");
  }
}

}  // namespace

namespace {

// What an update result names as the backup.
std::string backupPath(const std::string& out) {
  const std::string label = "Backup of the flow as it was: ";
  const size_t at = out.find(label);
  EXPECT_NE(at, std::string::npos) << out;
  if (at == std::string::npos) return "";
  const size_t from = at + label.size();
  return out.substr(from, out.find('\n', from) - from);
}

TEST_F(UpdateWritesFixture, AFailedRunIsTakenBack) {
  auto whole = update(combined(exported));
  ASSERT_EQ(whole.code, 0) << whole.err;
  const int total = static_cast<int>(inst->Writes().size());
  ASSERT_GE(total, 4);
  for (const int nth : {1, total / 2, total}) {
    SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(total) + " fails");
    start({});
    inst->MutableConfig().writeStatus[nth] = 500;
    const auto before = contentOf(inst->Tables());
    auto r = update(combined(exported));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Nothing was left changed: every write of this run was taken back"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Backup: "), std::string::npos) << r.err;
    EXPECT_EQ(differences(before, contentOf(inst->Tables())), "");
  }
}

TEST_F(UpdateWritesFixture, AnInterruptDuringAWriteTakesTheRunBack) {
  inst->MutableConfig().writeDelay[2] = 1500ms;
  const auto before = contentOf(inst->Tables());
  // The backup goes to the test's home: the program started reads HOME.
#ifdef _WIN32
  _putenv_s("HOME", home.c_str());
#else
  ::setenv("HOME", home.c_str(), 1);
#endif
  testsupport::BinaryProcess proc({"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--update",
                                   writeTemp(combined(exported)), "--no-color"});
  bool writing = false;
  for (int i = 0; i < 1000 && !writing; ++i) {
    writing = inst->Writes().size() >= 2;
    if (!writing) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(writing);
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  const auto code = proc.WaitForExit(20s);
  ASSERT_TRUE(code) << "tavrine did not end after the interrupt";
  EXPECT_EQ(*code, 1);
  EXPECT_NE(proc.Err().find("Nothing was left changed"), std::string::npos) << proc.Err();
  EXPECT_EQ(differences(before, contentOf(inst->Tables())), "");
}

TEST_F(UpdateWritesFixture, TheBackupPutsTheFlowBack) {
  auto r = update(combined(exported));
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string path = backupPath(r.out);
  ASSERT_FALSE(path.empty());
  // Said once, in the result.
  const std::string said = r.out + r.err;
  EXPECT_EQ(said.find(path, said.find(path) + 1), std::string::npos) << said;
  EXPECT_EQ(std::filesystem::path(path).parent_path().filename().string(), flowID);
#ifndef _WIN32
  namespace fs = std::filesystem;
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(fs::status(fs::path(path).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  auto back = run({"--update", path});
  ASSERT_EQ(back.code, 0) << back.err;
  const std::string again = exportFlow();
  EXPECT_EQ(testsupport::WithoutIdentities(again), testsupport::WithoutIdentities(exported));
  // The step the update removed is back under its own record.
  EXPECT_EQ(stepRecords(again), stepRecords(exported));
}

TEST_F(UpdateWritesFixture, TheResultAsJSON) {
  auto r = update(combined(exported), {"--output", "json"});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["sys_id"], flowID);
  EXPECT_EQ(j["name"], "Triage of incidents");
  EXPECT_EQ(j["added"], 1);
  EXPECT_EQ(j["changed"], 3);
  EXPECT_EQ(j["removed"], 1);
  EXPECT_EQ(j["url"], inst->BaseURL() + "/$flow-designer.do#/flow-designer/" + flowID);
  EXPECT_TRUE(std::filesystem::exists(j["backup"].get<std::string>()));
}

TEST_F(UpdateWritesFixture, AStepChangedOnTheInstanceSinceTheExportIsRefused) {
  auto steps = inst->Tables().at("sys_hub_action_instance_v2");
  std::string changed;
  for (auto& row : steps) {
    if (textOf(row["flow"]) == flowID && changed.empty()) {
      changed = textOf(row["sys_id"]);
      row["sys_mod_count"] = "7";
      row["sys_updated_on"] = "2026-12-24 09:00:00";
    }
  }
  inst->SetTable("sys_hub_action_instance_v2", steps);
  inst->ResetCounters();
  auto r = update(changeInput(exported));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("(" + changed + ") was changed on 2026-12-24 09:00:00"), std::string::npos) << r.err;
  EXPECT_TRUE(inst->Writes().empty());
}

}  // namespace

namespace {

// The identities an export records, read from its text.
schema::FlowMeta metaOf(const std::string& exported) {
  auto def = schema::Parse(exported);
  EXPECT_TRUE(def && def->Metadata);
  return def && def->Metadata ? *def->Metadata : schema::FlowMeta{};
}

// The sys_id of the step whose id is `id` in an export.
std::string stepSysID(const std::string& exported, const std::string& id) {
  auto def = schema::Parse(exported);
  if (!def || !def->Metadata) return "";
  for (const auto& s : def->Steps) {
    if (s.ID == id) return def->Metadata->Steps.at(s.UUID).SysID;
  }
  return "";
}

nlohmann::json rowOf(const fake::FakeInstance& inst, const std::string& table, const std::string& sysID) {
  const auto tables = inst.Tables();
  if (tables.count(table) == 0) return nullptr;
  for (const auto& r : tables.at(table)) {
    if (textOf(r["sys_id"]) == sysID) return r;
  }
  return nullptr;
}

// A colleague's change on the instance after the export, to any record the
// update may write: the update is refused before any write and says what
// changed, when and by whom; an unrelated edit does not put the old value back.
TEST_F(UpdateWritesFixture, EveryChangeSinceTheExportIsAConflict) {
  struct Change {
    const char* name;
    std::function<std::string(fake::FakeInstance&, const schema::FlowMeta&)> make;  // what the message names
  };
  const Change changes[] = {
      {"the trigger's condition",
       [](fake::FakeInstance& inst, const schema::FlowMeta& m) {
         inst.EditRecord("sys_hub_trigger_instance", m.TriggerSysID, {{"condition", "priority=1"}});
         return "the trigger (" + m.TriggerSysID + ") was changed on ";
       }},
      {"a variable's label",
       [](fake::FakeInstance& inst, const schema::FlowMeta& m) {
         inst.EditRecord("sys_hub_flow_variable", m.Variables.at("note"), {{"label", "Their note"}});
         return "variable \"note\" (" + m.Variables.at("note") + ") was changed on ";
       }},
      {"a variable added",
       [](fake::FakeInstance& inst, const schema::FlowMeta& m) {
         nlohmann::json row = rowOf(inst, "sys_hub_flow_variable", m.Variables.at("note"));
         row["sys_id"] = std::string(32, 'e');
         row["element"] = "theirs";
         row["name"] = "theirs";
         row["label"] = "Theirs";
         inst.AddRecord("sys_hub_flow_variable", row);
         return "variable \"theirs\" (" + std::string(32, 'e') + ") was added on ";
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    start({});
    const std::string said = c.make(*inst, metaOf(exported));
    inst->ResetCounters();
    auto r = update(changeInput(exported));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" by colleague"), std::string::npos) << r.err;
    EXPECT_TRUE(inst->Writes().empty());
  }
}

// Two updates from one export: the second is refused, so the first's change stays.
TEST_F(UpdateWritesFixture, TheSecondUpdateFromOneExportIsRefused) {
  ASSERT_EQ(update(changeInput(exported)).code, 0);
  inst->ResetCounters();
  auto r = update(renameFlow(exported));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("was changed on"), std::string::npos) << r.err;
  EXPECT_TRUE(inst->Writes().empty());
  EXPECT_NE(exportFlow().find("message: finished\n"), std::string::npos);
}

// A colleague's write lands between the check just before the writes and the
// write itself: the answer shows it, the run is taken back and names the record.
TEST_F(UpdateWritesFixture, AChangeLandingDuringTheRunStopsIt) {
  const std::string step = stepSysID(exported, "log_3");
  ASSERT_FALSE(step.empty());
  inst->MutableConfig().beforeWrite[1] = [step](fake::FakeInstance& i) {
    i.EditRecord("sys_hub_action_instance_v2", step, {{"comment", "theirs"}});
  };
  auto r = update(changeInput(exported));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("someone else changed sys_hub_action_instance_v2 " + step), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Nothing was left changed"), std::string::npos) << r.err;
  EXPECT_EQ(textOf(rowOf(*inst, "sys_hub_action_instance_v2", step)["comment"]), "theirs");
  EXPECT_EQ(exportFlow().find("message: finished\n"), std::string::npos);
}

// A backup puts a removed step back under its own sys_id only when no record
// has taken it: checked before any write.
TEST_F(UpdateWritesFixture, ARestoreChecksItsSysIDsAreFree) {
  const std::string removed = stepSysID(exported, "log_3");
  auto r = update(removeStep(exported));
  ASSERT_EQ(r.code, 0) << r.err;
  nlohmann::json other = {{"sys_id", removed}, {"flow", std::string(32, 'f')}, {"ui_id", "elsewhere"}};
  inst->AddRecord("sys_hub_action_instance_v2", other);
  inst->ResetCounters();
  auto back = run({"--update", backupPath(r.out)});
  EXPECT_EQ(back.code, 1);
  EXPECT_NE(back.err.find("sys_hub_action_instance_v2 " + removed + ": a record already has this sys_id"),
            std::string::npos)
      << back.err;
  EXPECT_TRUE(inst->Writes().empty());
  EXPECT_EQ(textOf(rowOf(*inst, "sys_hub_action_instance_v2", removed)["ui_id"]), "elsewhere");
}

// After a run whose undo left records behind, the command it prints puts the
// flow back. Which write comes last differs from run to run (they run side
// by side), so the last few are tried until one leaves a record behind.
TEST_F(UpdateWritesFixture, TheRecoveryCommandAfterAFailedUndoWorks) {
  auto whole = update(combined(exported));
  ASSERT_EQ(whole.code, 0) << whole.err;
  const int total = static_cast<int>(inst->Writes().size());
  bool recovered = false;
  for (int nth = total; nth > 1 && !recovered; --nth) {
    start({});
    // The write fails, and from then on the step tables refuse deletes.
    inst->MutableConfig().writeStatus[nth] = 500;
    inst->MutableConfig().beforeWrite[nth] = [](fake::FakeInstance& i) {
      i.MutableConfig().deleteStatus["sys_hub_action_instance_v2"] = 500;
      i.MutableConfig().deleteStatus["sys_hub_flow_logic_instance_v2"] = 500;
    };
    auto r = update(combined(exported));
    EXPECT_EQ(r.code, 1);
    const std::string lead = "Put the flow back with: tavrine --update ";
    const size_t at = r.err.find(lead);
    if (at == std::string::npos) continue;
    EXPECT_EQ(r.err.find("Nothing was left"), std::string::npos) << r.err;
    const std::string path = r.err.substr(at + lead.size(), r.err.find('\n', at) - at - lead.size());
    inst->MutableConfig().deleteStatus.clear();
    inst->MutableConfig().writeStatus.clear();
    inst->MutableConfig().beforeWrite.clear();
    auto back = run({"--update", path});
    ASSERT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(testsupport::WithoutIdentities(exportFlow()), testsupport::WithoutIdentities(exported));
    recovered = true;
  }
  EXPECT_TRUE(recovered) << "no run left a record behind";
}

// The first Ctrl+C says the run is taken back and how to stop that; a second
// stops the undo cleanly, naming every record left and the backup.
TEST_F(UpdateWritesFixture, ASecondInterruptStopsTheUndoAndNamesWhatIsLeft) {
  inst->MutableConfig().writeDelay[2] = 1500ms;
  for (int nth = 3; nth <= 30; ++nth) inst->MutableConfig().writeDelay[nth] = 2s;
#ifdef _WIN32
  _putenv_s("HOME", home.c_str());
#else
  ::setenv("HOME", home.c_str(), 1);
#endif
  testsupport::BinaryProcess proc({"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--update",
                                   writeTemp(combined(exported)), "--no-color"});
  bool writing = false;
  for (int i = 0; i < 1000 && !writing; ++i) {
    writing = inst->Writes().size() >= 2;
    if (!writing) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(writing);
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  bool told = false;
  for (int i = 0; i < 1500 && !told; ++i) {
    told = proc.Err().find("Press Ctrl+C again to stop the undo") != std::string::npos;
    if (!told) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(told) << proc.Err();
  EXPECT_NE(proc.Err().find("Interrupted: taking back the "), std::string::npos) << proc.Err();
  ASSERT_TRUE(proc.Signal(SIGINT));
  const auto code = proc.WaitForExit(30s);
  ASSERT_TRUE(code) << "tavrine did not end after the second interrupt";
  EXPECT_EQ(*code, 1);
  const std::string err = proc.Err();
  EXPECT_NE(err.find("not taken back: the undo was stopped"), std::string::npos) << err;
  EXPECT_NE(err.find(".yaml"), std::string::npos) << err;  // the backup
  EXPECT_EQ(err.find("Nothing was left"), std::string::npos) << err;
}

}  // namespace

namespace {

// The sys_ids of a published version's copies start so.
const std::string kCopyPrefix(24, '5');

// Publishing gives the flow a snapshot holding a copy of each of its records,
// with the same ui ids and order, naming the snapshot instead of the flow.
// The copies are put first in their tables, so a reader keeping the first
// row of each step it finds would take them for the flow's own.
void publish(fake::FakeInstance& inst, const std::string& flowID) {
  const std::string snapshot(32, '6');
  auto tables = inst.Tables();
  int copies = 0;
  for (const std::string table :
       {"sys_hub_action_instance_v2", "sys_hub_flow_logic_instance_v2", "sys_hub_sub_flow_instance_v2",
        "sys_hub_trigger_instance", "sys_hub_flow_input", "sys_hub_flow_output", "sys_hub_flow_variable"}) {
    const char* owner =
        table.starts_with("sys_hub_flow_") && !table.starts_with("sys_hub_flow_logic") ? "model_id" : "flow";
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& r : tables[table]) {
      if (textOf(r[owner]) != flowID) continue;
      nlohmann::json copy = r;
      char n[9];
      std::snprintf(n, sizeof n, "%08x", ++copies);
      copy["sys_id"] = kCopyPrefix + n;
      copy[owner] = snapshot;
      if (copy.contains("model")) copy["model"] = snapshot;
      rows.push_back(copy);
    }
    for (const auto& r : tables[table]) rows.push_back(r);
    inst.SetTable(table, rows);
  }
  inst.AddRecord("sys_hub_flow_snapshot", {{"sys_id", snapshot}, {"parent_flow", flowID}, {"name", "Triage"}});
  inst.EditRecord("sys_hub_flow", flowID, {{"status", "published"}, {"latest_snapshot", snapshot}});
}

// A published flow is updated through its own records, whatever order the
// instance lists the two copies in; its published version is never written.
TEST_F(UpdateWritesFixture, APublishedFlowIsUpdatedThroughItsOwnRecords) {
  publish(*inst, flowID);
  const std::string mine = exportFlow();
  EXPECT_EQ(stepRecords(mine), stepRecords(exported));
  EXPECT_EQ(mine.find(kCopyPrefix), std::string::npos);
  inst->ResetCounters();
  auto r = update(changeInput(mine));
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_FALSE(inst->Writes().empty());
  for (const auto& w : inst->Writes()) {
    EXPECT_EQ(w.target.find(kCopyPrefix), std::string::npos) << w.target;
    EXPECT_EQ(w.body.find(kCopyPrefix), std::string::npos) << w.body;
  }
  EXPECT_NE(exportFlow().find("message: finished\n"), std::string::npos);
}

}  // namespace
