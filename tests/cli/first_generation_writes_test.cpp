// --create and --update on an instance that keeps flow steps in the first
// generation's tables (sys_hub_action_instance and its kin, no `_v2` rows):
// steps are written there, each input set as a record of its own, an update
// changes those records where they are, and a part the write path cannot
// write there is refused before any write.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "fake_instance.h"
#include "platform/os.h"
#include "support/test_support.h"
#include "util/text.h"
#include "support/document_edits.h"

namespace {

using testsupport::RunCli;

// Five top-level steps, steps[0] to steps[4]. The tests below count what this text yields: six
// actions (a lookup, an update and four logs) and two flow logic records (the If and its else). A
// step added or an input changed here means new totals in the create test, and the appended steps
// of the refusal test rely on the text ending inside the step list.
constexpr const char* kTriage = R"(name: Triage
type: flow
run_as: system
trigger:
  type: record_created
  table: incident
  conditions: priority=1
steps:
  - action: lookup_record
    id: find
    name: Look Up Record
    inputs:
      table: incident
      conditions: "number=$trigger.current.number"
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
  - action: log
    name: Log
    inputs:
      message:
        script: return 'checked';
)";

// The names also serve as expected values: a static value names its step's table in `document`, a
// script in `referenced_table`.
constexpr const char* kStepTables[] = {"sys_hub_action_instance", "sys_hub_flow_logic", "sys_hub_sub_flow_instance"};
// Emptied to make the sample a first-generation instance, and counted afterwards to show that a
// command left them empty.
constexpr const char* kSecondTables[] = {"sys_hub_action_instance_v2", "sys_hub_flow_logic_instance_v2",
                                         "sys_hub_sub_flow_instance_v2"};

// A field that is missing or not a string reads as "", so a lost column fails a comparison and
// does not throw.
std::string text(const nlohmann::json& row, const char* field) {
  auto it = row.find(field);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Holds one fake instance and one home directory per test. A test usually creates kTriage through
// the command line, exports it, then looks at the instance's tables and at the writes it recorded.
struct FirstGenerationFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  std::string home;

  // The process id in the name keeps test processes that run side by side out of each other's home
  // directory.
  void SetUp() override {
    home = platform::JoinPath(platform::TempDir(), "tavrine-home-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    start(true);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
  // The sample instance, its flows' steps only in the first generation's
  // tables when `first`.
  void start(bool first) {
    // Replaces the instance of an earlier call together with all it held, so a flow created before
    // this call is gone: export what is still needed first.
    inst = testsupport::StartSampleInstance({});
    ASSERT_TRUE(inst);
    testsupport::AddCreateDefinitions(*inst);
    if (first) {
      // The tables stay but hold no rows, which is how these tests present an instance of the
      // first generation.
      for (const char* t : kSecondTables) inst->SetTable(t, nlohmann::json::array());
      // The If definition's inputs, under which its static values are stored.
      inst->SetTable("sys_hub_flow_logic_input", {{{"sys_id", "f0af19c1c32632002841b63b12d3aea3"},
                                                   {"element", "condition_name"},
                                                   {"model_id", "af4e1945c3e232002841b63b12d3ae3e"},
                                                   {"order", "10"}},
                                                  {{"sys_id", "f0af19c1c32632002841b63b12d3aea4"},
                                                   {"element", "condition"},
                                                   {"model_id", "af4e1945c3e232002841b63b12d3ae3e"},
                                                   {"order", "100"}}});
    }
    // Counting begins after the set-up, so Writes() holds what the commands under test sent.
    inst->ResetCounters();
  }
  // The connection options go first because parsing stops at the first argument that is neither an
  // option nor an option's value.
  testsupport::RunResult run(std::vector<std::string> args) {
    std::vector<std::string> a = {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--no-color"};
    a.insert(a.end(), args.begin(), args.end());
    return RunCli(a, {{"HOME", home}});
  }
  // Creates the flow and returns its sys_id from the JSON answer. Output that is not a JSON object
  // gives "", since parsing is told not to throw.
  std::string create(const std::string& doc) {
    auto r = run({"--create", testsupport::WriteTempYAML(doc, "tavrine-first-"), "--output", "json"});
    EXPECT_EQ(r.code, 0) << r.err << r.out;
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    return j.is_object() ? j.value("sys_id", "") : "";
  }
  // With UUIDs the text can be edited and given to --update. Without them two flows of the same
  // content compare equal, even from different instances.
  std::string exportFlow(const std::string& id, bool withUUID) {
    std::vector<std::string> a = {"--export", id};
    if (withUUID) a.push_back("--with-uuid");
    auto r = run(a);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  // Finds rows by exact match on one column. That column is mostly a reference to the owning
  // record, but it can be a plain one such as `value`.
  std::vector<nlohmann::json> rows(const char* table, const char* owner, const std::string& id) {
    std::vector<nlohmann::json> out;
    // Kept in a local because the iterator below points into it during the loop.
    const auto tables = inst->Tables();
    auto it = tables.find(table);
    // A table the instance does not have counts as one without rows.
    if (it == tables.end()) return out;
    for (const auto& row : it->second) {
      if (text(row, owner) == id) out.push_back(row);
    }
    return out;
  }
  // Sums the rows of the whole instance, not of one flow, which works because start(true) leaves
  // these tables empty.
  size_t secondGenerationRows() {
    size_t n = 0;
    const auto tables = inst->Tables();
    for (const char* t : kSecondTables) n += tables.count(t) ? tables.at(t).size() : 0;
    return n;
  }
};

// A flow created there reads back as the same flow created in the second
// generation, and its steps and inputs are the first generation's records.
TEST_F(FirstGenerationFixture, CreateWritesStepsAndInputsAsTheFirstGenerationKeepsThem) {
  const std::string id = create(kTriage);
  ASSERT_FALSE(id.empty());
  // Joined to one string so that a failure prints the offending fields.
  EXPECT_EQ(util::Join(testsupport::FieldsThatAreNotColumns(inst->Writes()), " "), "");
  EXPECT_EQ(secondGenerationRows(), 0u);
  // Each input set is a record of the step that sets it.
  std::map<std::string, int> steps, inputs;
  // Goes from the flow to its steps by the `flow` column, then from each step's sys_id to the
  // records that set its inputs. There are three kinds: static values, mappings that hold a data
  // pill, and scripts, each in a table of its own.
  for (const char* table : kStepTables) {
    const bool action = std::string(table) == "sys_hub_action_instance";
    for (const auto& s : rows(table, "flow", id)) {
      ++steps[table];
      const std::string step = text(s, "sys_id");
      for (const auto& v : rows("sys_variable_value", "document_key", step)) {
        EXPECT_EQ(text(v, "document"), table);
        EXPECT_FALSE(text(v, "variable").empty());
        ++inputs["static"];
      }
      for (const auto& m : rows("sys_element_mapping", "id", step)) {
        // A mapping names its table by a prefix and the id of the definition behind the step: the
        // action type for an action, the logic definition for flow logic.
        EXPECT_EQ(text(m, "table"), action ? "var__m_sys_hub_action_input_" + text(s, "action_type")
                                           : "var__m_sys_hub_flow_logic_input_" + text(s, "logic_definition"));
        // A value without a pill belongs in sys_variable_value, so a mapping must contain the
        // opening braces of one.
        EXPECT_NE(text(m, "value").find("{{"), std::string::npos) << text(m, "value");
        ++inputs["pill"];
      }
      for (const auto& sc : rows("sys_hub_input_scripts", "instance", step)) {
        EXPECT_EQ(text(sc, "referenced_table"), table);
        ++inputs["script"];
      }
    }
  }
  // Whole maps are compared, so a row in the subflow table would add a key and fail as well.
  EXPECT_EQ(steps, (std::map<std::string, int>{{"sys_hub_action_instance", 6}, {"sys_hub_flow_logic", 2}}));
  // The pills are the lookup's conditions, the update's record and the If's condition. The static
  // values are the two tables, the update's values, the three plain log messages and the If's
  // label: 2 + 1 + 3 + 1 = 7. The script is the last log's message.
  EXPECT_EQ(inputs, (std::map<std::string, int>{{"pill", 3}, {"script", 1}, {"static", 7}}));
  const std::string first = exportFlow(id, false);
  // The trigger's condition is an input of the trigger, read back from there.
  EXPECT_NE(first.find("\n    conditions: priority=1\n"), std::string::npos) << first;

  // The same document on an instance that kept its second-generation rows. `first` was exported
  // before this call, as its instance ends here.
  start(false);
  const std::string second = exportFlow(create(kTriage), false);
  EXPECT_EQ(first, second);
}

// What is refused there names the part and why, before any write.
TEST_F(FirstGenerationFixture, PartsThatCannotBeWrittenThereAreRefusedBeforeAnyWrite) {
  // `part` is the step the error must name, as its index among the top-level steps.
  struct Case {
    const char* name;
    std::string doc, part;
  };
  // kTriage fills steps[0] to steps[4], so a step appended to it is steps[5]. The first case also
  // declares the variable it sets, so that the step is what gets refused and not an unknown name.
  const std::vector<Case> cases = {
      {"set flow variables",
       testsupport::Replaced(kTriage, "steps:\n", "variables:\n  - name: n\n    type: string\nsteps:\n") +
           "  - set_flow_variables: Set Flow Variables\n    inputs:\n      n: \"1\"\n",
       "steps[5]"},
      {"subflow call", std::string(kTriage) + "  - subflow: Notify\n", "steps[5]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one instance, so the count starts anew for each.
    inst->ResetCounters();
    auto r = run({"--create", testsupport::WriteTempYAML(c.doc, "tavrine-first-")});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("first-generation tables"), std::string::npos) << r.err;
    // The error lists refused parts as indented items, and the dash is matched to find the part in
    // that list.
    EXPECT_NE(r.err.find("  - " + c.part), std::string::npos) << r.err;
    EXPECT_TRUE(inst->Writes().empty());
  }
}

// A first-generation flow edited: its records change in their own tables,
// and it exports as edited.
TEST_F(FirstGenerationFixture, UpdateChangesTheRecordsWhereTheyAre) {
  // `apply` turns the exported text into the edited one. `summary` must occur in the command's
  // output, and `writes` is the complete sorted list of method and table.
  struct Edit {
    const char* name;
    std::function<std::string(const std::string&)> apply;
    const char *summary, *writes;
  };
  // The edits match the exporter's spelling, not that of kTriage: steps are indented by four
  // spaces, carry ids such as log_4, and are followed by `_metadata:`.
  const std::vector<Edit> edits = {
      {"change an input",
       [](const std::string& s) { return testsupport::Replaced(s, "message: done\n", "message: finished\n"); },
       "0 added, 1 changed, 0 removed", "PATCH sys_variable_value"},
      {"change an If's condition",
       [](const std::string& s) { return testsupport::Replaced(s, "\xe2\x80\xba=1'", "\xe2\x80\xba=2'"); },
       "0 added, 1 changed, 0 removed", "PATCH sys_element_mapping"},
      {"add a step",
       [](const std::string& s) {
         // Goes in right before `_metadata:`, which makes it the last step. It has no identity
         // from the instance, so it counts as added and takes two POSTs: the step and its one
         // static input.
         return testsupport::Replaced(s, "_metadata:\n",
                                      "    - id: log_5\n      action: log\n      name: Log\n      inputs:\n"
                                      "        message: extra\n_metadata:\n");
       },
       "1 added, 0 changed, 0 removed", "POST sys_hub_action_instance, POST sys_variable_value"},
      {"remove a step",
       [](const std::string& s) {
         // The step with a script: its script record goes with it.
         const size_t from = s.find("    - id: log_4\n");
         // log_4 is the last step, so the cut from its id to `_metadata:` takes out that step
         // alone. If either mark is missing the text comes back unchanged, and the ASSERT_NE below
         // stops the test.
         const size_t to = s.find("_metadata:\n");
         return from == std::string::npos || to == std::string::npos ? s : s.substr(0, from) + s.substr(to);
       },
       "0 added, 0 changed, 1 removed", "DELETE sys_hub_action_instance, DELETE sys_hub_input_scripts"},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.name);
    // A fresh instance and flow for each edit, so that no edit builds on the one before.
    start(true);
    const std::string id = create(kTriage);
    const std::string exported = exportFlow(id, true);
    const std::string edited = e.apply(exported);
    ASSERT_NE(edited, exported);
    // Drops the writes of the create, leaving those of the update to be compared.
    inst->ResetCounters();
    auto r = run({"--update", testsupport::WriteTempYAML(edited, "tavrine-first-")});
    ASSERT_EQ(r.code, 0) << r.err << r.out;
    EXPECT_NE(r.out.find(e.summary), std::string::npos) << r.out;
    EXPECT_EQ(secondGenerationRows(), 0u);
    std::vector<std::string> writes;
    // A path such as /api/now/table/sys_variable_value splits into "", "api", "now", "table" and
    // the table's name, which is therefore at index 4.
    for (const auto& w : inst->Writes()) writes.push_back(w.method + " " + std::string(util::Split(w.path, "/").at(4)));
    // The order of the writes is not part of this test. Sorting keeps repeated entries, so one
    // PATCH too many still fails.
    std::sort(writes.begin(), writes.end());
    EXPECT_EQ(util::Join(writes, ", "), e.writes);
    EXPECT_EQ(util::Join(testsupport::FieldsThatAreNotColumns(inst->Writes()), " "), "");
    // Identities are left out on both sides because an added step gets its own from the instance,
    // which the edited text cannot hold.
    EXPECT_EQ(testsupport::WithoutIdentities(exportFlow(id, true)), testsupport::WithoutIdentities(edited));
  }
}

}  // namespace

namespace {

// An input record has no change stamps in the export: one changed on the
// instance since is told by its content, and the update is refused unwritten.
TEST_F(FirstGenerationFixture, AnInputChangedOnTheInstanceSinceTheExportIsNotOverwritten) {
  const std::string id = create(kTriage);
  const std::string exported = exportFlow(id, true);
  std::string record;
  // The record is found by its content: "done" is the message of the first log step. An empty
  // `record` means that none was found.
  for (const auto& v : rows("sys_variable_value", "value", "done")) record = text(v, "sys_id");
  ASSERT_FALSE(record.empty());
  // Changes the instance directly and after the export, so the file still holds the old value. The
  // counters are reset afterwards to leave this edit out.
  ASSERT_TRUE(inst->EditRecord("sys_variable_value", record, {{"value", "done by a colleague"}}));
  inst->ResetCounters();
  // The file changes the very input that was edited on the instance, so writing it would lose the
  // colleague's text.
  auto r = run(
      {"--update", testsupport::WriteTempYAML(testsupport::Replaced(exported, "message: done\n", "message: finished\n"),
                                              "tavrine-first-")});
  EXPECT_NE(r.code, 0);
  EXPECT_NE(r.err.find("an input record (" + record + ") was changed"), std::string::npos) << r.err;
  EXPECT_TRUE(inst->Writes().empty());
}

}  // namespace
