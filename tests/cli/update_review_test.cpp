// What --update reviews is what it writes: an edit of one part sends exactly
// that part's write, the dry run names every call under the change it makes,
// and the stored values of steps the edit did not touch stay byte for byte,
// however the instance wrote them.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "apply/stored_values.h"
#include "fake_instance.h"
#include "model/values.h"
#include "platform/os.h"
#include "support/test_support.h"
#include "support/document_edits.h"

namespace {

using testsupport::RunCli;

// The tests create a flow from this YAML, rewrite its steps' stored values in another layout, then
// export, edit and update it. One test holds the dry run, as text and as JSON, against the write
// that is then sent; the other follows an edit inside a template down to the stored text. Setup
// creates the flow, rewrites the values and resets the counters in that order, so that the writes
// recorded afterwards belong to the test. The stage refers to the first step by its id, and the
// template starts with one field and gains a second in the rewrite.
constexpr const char* kTriage = R"(name: Triage
type: flow
trigger:
  type: record_created
  table: incident
stages:
  - label: Look
    value: look
    steps: [find]
steps:
  - action: lookup_record
    id: find
    name: Look Up Record
    inputs:
      table: incident
      conditions: "number=$trigger.current.number"
  - action: update_record
    id: close
    name: Update Record
    inputs:
      table: incident
      record: $find.record
      values:
        work_notes: Seen
)";

std::string writeTemp(const std::string& text) { return testsupport::WriteTempYAML(text, "tavrine-review-"); }

// Takes a plain string or the value of an object that has one. Anything else, null and numbers
// included, becomes empty text, so a row without a flow does not match a flow's sys_id.
std::string textOf(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object() && v.contains("value") && v["value"].is_string()) return v["value"].get<std::string>();
  return "";
}

struct ReviewFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  std::string flowID, home;

  void SetUp() override {
    inst = testsupport::StartSampleInstance();
    ASSERT_TRUE(inst);
    // The process id keeps test programs running side by side out of each other's directory. Tests
    // in one process share the path, so TearDown removes it after each.
    home = platform::JoinPath(platform::TempDir(), "tavrine-review-home-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::create_directories(home, ec);
    auto made = run({"--create", writeTemp(kTriage), "--output", "json"});
    ASSERT_EQ(made.code, 0) << made.err;
    flowID = nlohmann::json::parse(made.out).value("sys_id", "");
    storeAsTheDesignerDoes();
    inst->ResetCounters();
  }
  // gtest calls this even when SetUp stopped early. The error_code overload keeps a directory that
  // cannot be removed from throwing.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  // HOME is given on each run, so what the program keeps there, such as an update's backup, lands
  // in the directory TearDown deletes.
  testsupport::RunResult run(std::vector<std::string> args) {
    std::vector<std::string> a = {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--no-color"};
    a.insert(a.end(), args.begin(), args.end());
    return RunCli(a, {{"HOME", home}});
  }

  // The steps' values rewritten as the designer stores them: one list of
  // entries, each with every member and the input's definition, the
  // template's fields in the order they were set, escapes of its writer.
  void storeAsTheDesignerDoes() {
    auto rows = inst->Tables().at("sys_hub_action_instance_v2");
    for (auto& row : rows) {
      // Rows of other flows stay in the list untouched, because SetTable below gets the whole
      // table back.
      if (textOf(row["flow"]) != flowID) continue;
      auto json = model::InflateStoredValues(textOf(row["values"]));
      // ASSERT leaves only this helper, but the fatal failure still keeps the test body from
      // running, as gtest looks for one after SetUp.
      ASSERT_TRUE(json) << json.error().message();
      const auto doc = nlohmann::json::parse(*json);
      std::string list = "[";
      // An action's values are a list of entries; older writers kept them under "inputs".
      const auto entries = doc.is_array() ? doc : doc.value("inputs", nlohmann::json::array());
      for (const auto& e : entries) {
        const std::string name = e.value("name", "");
        std::string value = e.value("value", "");
        // work_notes stands before state, the reverse of name order. An update that rebuilt the
        // template from the export's sorted fields would give state=2^work_notes=Seen, and the
        // order check would catch it.
        if (name == "values") value = "work_notes=Seen^state=2";
        // The list is just the opening bracket, size 1, until the first entry is in, so the comma
        // goes only before later entries and no entries give [].
        if (list.size() > 1) list += ",";
        list += R"({"id":"d)" + name + R"(","name":)" + nlohmann::json(name).dump() + R"(,"value":)" +
                nlohmann::json(value).dump() + R"(,"displayValue":)" + nlohmann::json(value).dump() +
                R"(,"children":[],"parameter":{"name":)" + nlohmann::json(name).dump() +
                R"(,"attributes":{"m":"a\u003db"}},"scriptActive":false})";
      }
      row["values"] = apply::EncodeStoredValues(list + "]");
    }
    inst->SetTable("sys_hub_action_instance_v2", rows);
  }

  // Maps each step's sys_id to its values still in stored form, so comparing two maps is a byte
  // for byte check that also notices a step added or removed. The rows are const here, so
  // operator[] needs the three fields to be present.
  std::map<std::string, std::string> storedValues() {
    std::map<std::string, std::string> out;
    const auto tables = inst->Tables();
    for (const auto& row : tables.at("sys_hub_action_instance_v2")) {
      if (textOf(row["flow"]) == flowID) out[textOf(row["sys_id"])] = textOf(row["values"]);
    }
    return out;
  }

  // The first stage of the flow is enough, as the YAML defines one. Without a match the result is
  // empty.
  std::string stageID() {
    const auto tables = inst->Tables();
    for (const auto& row : tables.at("sys_hub_flow_stage")) {
      if (textOf(row["flow"]) == flowID) return textOf(row["sys_id"]);
    }
    return "";
  }
};

TEST_F(ReviewFixture, AnEditOfOneStageSendsExactlyTheStagesWrite) {
  auto exported = run({"--export", flowID, "--with-uuid"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // The export shows the template by field, in name order.
  ASSERT_NE(exported.out.find("            state: \"2\"\n            work_notes: Seen\n"), std::string::npos)
      << exported.out;
  const std::string edited = writeTemp(testsupport::Replaced(exported.out, "label: Look\n", "label: Looking\n"));
  const auto before = storedValues();
  inst->ResetCounters();

  auto dry = run({"--update", edited, "--dry-run"});
  ASSERT_EQ(dry.code, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "~ stage look \"look\"\n"
            "    label: \"Look\" \xe2\x86\x92 \"Looking\"\n"
            "    PATCH sys_hub_flow_stage " +
                stageID() +
                ": label\n"
                "\n"
                "Plan: 0 to add, 1 to change, 0 to remove; 1 call (1 PATCH).\n");
  auto json = run({"--update", edited, "--dry-run", "--output", "json"});
  ASSERT_EQ(json.code, 0) << json.err;
  const auto plan = nlohmann::json::parse(json.out);
  ASSERT_EQ(plan["changes"].size(), 1u);
  // Both sides are parsed, so spacing and member order do not matter, but an extra or missing
  // field in the call does.
  EXPECT_EQ(plan["changes"][0]["calls"],
            nlohmann::json::parse(R"([{"method":"PATCH","table":"sys_hub_flow_stage","sys_id":")" + stageID() +
                                  R"(","fields":{"label":"Looking"}}])"));
  EXPECT_TRUE(plan["other_calls"].empty());
  EXPECT_EQ(plan["summary"]["calls"], 1);
  // Checked before the real update, so the one write counted below cannot come from either dry
  // run.
  EXPECT_TRUE(inst->Writes().empty());

  auto r = run({"--update", edited});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto writes = inst->Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].method, "PATCH");
  EXPECT_EQ(writes[0].path, "/api/now/table/sys_hub_flow_stage/" + stageID());
  EXPECT_EQ(nlohmann::json::parse(writes[0].body), nlohmann::json::parse(R"({"label":"Looking"})"));
  EXPECT_EQ(storedValues(), before);
}

TEST_F(ReviewFixture, AChangedFieldOfATemplateKeepsItsOrderAndItsEntrysMembers) {
  auto exported = run({"--export", flowID, "--with-uuid"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  const auto before = storedValues();
  auto r =
      run({"--update", writeTemp(testsupport::Replaced(exported.out, "work_notes: Seen\n", "work_notes: Done\n"))});
  ASSERT_EQ(r.code, 0) << r.err;
  // The counters were not reset after the export, so a single write here also shows that exporting
  // wrote nothing.
  const auto writes = inst->Writes();
  ASSERT_EQ(writes.size(), 1u) << writes.size();
  EXPECT_EQ(writes[0].method, "PATCH");
  const auto after = storedValues();
  int changed = 0;
  for (const auto& [id, values] : after) {
    // Steps with identical stored text are skipped and the rest counted, so changed ends at 1 only
    // if the other step kept its bytes.
    if (values == before.at(id)) continue;
    ++changed;
    auto was = model::InflateStoredValues(before.at(id));
    auto now = model::InflateStoredValues(values);
    ASSERT_TRUE(was && now);
    // The texts are compared inflated but not parsed, so member order and escapes count too. Seen
    // becomes Done in both value and displayValue, state=2 stays second, and everything else must
    // be as it was.
    EXPECT_EQ(*now, testsupport::Replaced(*was, "work_notes=Seen^state=2\",\"displayValue\":\"work_notes=Seen^state=2",
                                          "work_notes=Done^state=2\",\"displayValue\":\"work_notes=Done^state=2"));
  }
  EXPECT_EQ(changed, 1);
}

}  // namespace
