// --create against the fake instance, which takes the Table API's writes and
// records every request: what a run writes, what a dry run does not, and
// that a failed or interrupted run leaves the tables as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <signal.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "fake_instance.h"
#include "platform/os.h"
#include "schema/flow_def.h"
#include "model/values.h"
#include "schema/flow_def_reader.h"
#include "support/test_support.h"
#include "util/text.h"

namespace {

using namespace std::chrono_literals;
using testsupport::RunCli;

// A definition with every step type and every nesting, inputs in every value
// form and pills of every form.
constexpr const char* kEveryStep = R"(name: Every Step
type: flow
run_as: system
trigger:
  type: record_created
  table: incident
  conditions: priority=1
variables:
  - name: counter
    label: Counter
    type: integer
stages:
  - label: Start
    value: start
    steps: [find, 2]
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
      - action: update_record
        name: Update Record
        inputs:
          table: incident
          record: $find.record
          values:
            state: 2
            work_notes: "Seen by $variable.counter"
    else_if:
      - condition: priority is 2
        then:
          - action: log
            name: Log
            inputs:
              message: high
              level: warn
    else:
      - action: log
        name: Log
        inputs:
          message:
            script: return 'other';
  - for_each: For Each
    name: For Each
    id: each
    inputs:
      items: $find.record
    do:
      - set_flow_variables: Set Flow Variables
        name: Set Flow Variables
        inputs:
          counter: "1"
  - try: Try
    name: Try
    do:
      - action: ask_for_approval
        name: Ask For Approval
        inputs:
          record: $trigger.current
    catch:
      - action: log
        name: Log
        inputs:
          message: approval failed
  - parallel: Do the following in Parallel
    name: Do the following in Parallel
    branches:
      - - action: send_notification
          name: Send Notification
      - - do_until: Do the following until
          name: Do the following until
          do:
            - wait: Wait for a duration of time
              name: Wait for a duration of time
  - end: End
    name: End
)";

struct CreateFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;

  void SetUp() override { start({}); }
  void start(fake::Config cfg) {
    inst = testsupport::StartSampleInstance(std::move(cfg));
    ASSERT_TRUE(inst);
    testsupport::AddCreateDefinitions(*inst);
    inst->ResetCounters();
  }
  std::vector<std::string> auth() { return {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin"}; }
  testsupport::RunResult create(const std::string& path, std::vector<std::string> extra = {}) {
    std::vector<std::string> a = auth();
    a.insert(a.end(), {"--create", path, "--no-color"});
    a.insert(a.end(), extra.begin(), extra.end());
    return RunCli(a);
  }
  testsupport::RunResult exportFlow(const std::string& sysID, bool withUUID = false) {
    std::vector<std::string> a = auth();
    a.insert(a.end(), {"--export", sysID, "--no-color"});
    if (withUUID) a.push_back("--with-uuid");
    return RunCli(a);
  }
  // The new flow's sys_id from a JSON result.
  static std::string createdID(const testsupport::RunResult& r) {
    auto j = nlohmann::json::parse(r.out, nullptr, false);
    return j.is_object() ? j.value("sys_id", "") : "";
  }
};

// The tables whose rows differ between two copies, for a short failure message.
std::string changedTables(const std::map<std::string, nlohmann::json>& before,
                          const std::map<std::string, nlohmann::json>& after) {
  std::string out;
  // A table the instance made for the run's first insert may stay, empty.
  auto rowsOf = [](const std::map<std::string, nlohmann::json>& tables, const std::string& table) {
    auto it = tables.find(table);
    return it == tables.end() ? nlohmann::json::array() : it->second;
  };
  std::set<std::string> names;
  for (const auto& [table, rows] : before) names.insert(table);
  for (const auto& [table, rows] : after) names.insert(table);
  for (const auto& table : names) {
    if (rowsOf(before, table) != rowsOf(after, table)) out += table + " ";
  }
  return out;
}

std::string writeTemp(const std::string& text) { return testsupport::WriteTempYAML(text, "tavrine-create-"); }

// A document without the identities of one flow's records: step ids are
// made from the steps' names, so they stay.
std::string withoutIdentities(const std::string& yaml) {
  auto def = schema::Parse(yaml);
  EXPECT_TRUE(def) << def.error().message();
  if (!def) return "";
  def->SysID.clear();
  def->Metadata.reset();
  std::function<void(std::vector<schema::StepDef>&)> strip = [&](std::vector<schema::StepDef>& steps) {
    for (auto& s : steps) {
      s.UUID.clear();
      for (auto* list : {&s.Then, &s.Else, &s.Do, &s.Catch}) strip(list->edit());
      for (auto& e : s.ElseIfs.edit()) strip(e.Then);
      for (auto& b : s.Branches.edit()) strip(b);
    }
  };
  strip(def->Steps);
  return schema::Write(*def);
}

TEST_F(CreateFixture, TheStarterTemplateBecomesAFlowThatShowsAndExports) {
  const std::string path = writeTemp(RunCli({"--init"}).out);
  auto r = create(path, {"--output", "json"});
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  const std::string id = createdID(r);
  ASSERT_EQ(id.size(), 32u) << r.out;
  auto j = nlohmann::json::parse(r.out);
  EXPECT_EQ(j["name"], "My Flow");
  EXPECT_EQ(j["url"], inst->BaseURL() + "/$flow-designer.do#/flow-designer/" + id);
  // The flow, its trigger and the trigger's table, the trigger's flow inputs
  // current and table_name, two steps.
  EXPECT_EQ(j["records"], 7);
  // Every write was an insert with the sys_id it names, minted here.
  for (const auto& w : inst->Writes()) {
    EXPECT_EQ(w.method, "POST");
    EXPECT_EQ(nlohmann::json::parse(w.body)["sys_id"].get<std::string>().size(), 32u);
  }

  auto shown = RunCli(
      {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--sys-id", id, "--no-color", "--values"});
  ASSERT_EQ(shown.code, 0) << shown.err;
  EXPECT_NE(shown.out.find("Look Up Record"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\xe2\x80\xb9Trigger: number\xe2\x80\xba"), std::string::npos) << shown.out;

  auto exported = exportFlow(id);
  ASSERT_EQ(exported.code, 0) << exported.err;
  auto def = schema::Parse(exported.out);
  ASSERT_TRUE(def) << def.error().message();
  EXPECT_EQ(def->Name, "My Flow");
  EXPECT_EQ(def->Status, "draft");
  EXPECT_EQ(def->Active, std::optional<bool>(false));
  ASSERT_TRUE(def->Trigger);
  EXPECT_EQ(def->Trigger->Type, "record_created");
  EXPECT_EQ(def->Trigger->Table, "incident");
  ASSERT_EQ(def->Steps.size(), 2u);
  EXPECT_EQ(def->Steps[0].TypeName(), "action");
  EXPECT_EQ(def->Steps[0].TypeText, "lookup_record");
  EXPECT_EQ(def->Steps[0].Inputs.at("table").String, "incident");
  EXPECT_EQ(def->Steps[0].Inputs.at("conditions").String, "number=\xe2\x80\xb9Trigger: number\xe2\x80\xba");
  EXPECT_EQ(def->Steps[1].TypeText, "update_record");
  EXPECT_EQ(def->Steps[1].Inputs.at("record").String, "\xe2\x80\xb9Step 1 - Look Up Record: record\xe2\x80\xba");
  EXPECT_EQ(def->Steps[1].Inputs.at("values").FieldMap.at("work_notes"), "Flow processed this incident");
}

// Create, export, create again, export again: the same document, identities
// aside. Covers every step type and nesting, the samples' exports (with and
// without identities) and the starter subflow.
TEST_F(CreateFixture, ExportsOfCreatedFlowsAreAFixedPoint) {
  std::vector<std::pair<std::string, std::string>> sources = {
      {"every step", kEveryStep},
      {"subflow template", RunCli({"--init", "--init-type", "subflow"}).out},
      {"scheduled trigger",
       "name: Nightly\ntype: flow\ntrigger:\n  type: daily\nvariables:\n  - name: count\n"
       "    type: integer\nsteps:\n  - action: log\n    inputs:\n      message: \"$variable.count\"\n"
       "  - set_flow_variables: Set Flow Variables\n    inputs:\n      count: \"2\"\n"},
  };
  for (const char* sample : {testsupport::kFlow1, testsupport::kFlow2}) {
    for (bool withUUID : {false, true}) {
      auto e = exportFlow(sample, withUUID);
      ASSERT_EQ(e.code, 0) << e.err;
      std::string text = e.out;
      // The sample flows show pills by display labels ("Trigger: Caller →
      // Email"), which name no field: a copy cannot turn them back into
      // pills and refuses them, so here they stand as plain text.
      for (const char* mark : {"\xe2\x80\xb9", "\xe2\x80\xba"}) {
        for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) text.replace(at, 3, "|");
      }
      sources.emplace_back(std::string(sample) + (withUUID ? " with identities" : ""), text);
    }
  }
  for (const auto& [name, text] : sources) {
    SCOPED_TRACE(name);
    inst->ResetCounters();
    auto first = create(writeTemp(text), {"--output", "json"});
    ASSERT_EQ(first.code, 0) << first.err << first.out;
    // Every field written is a column a real instance has.
    EXPECT_EQ(util::Join(testsupport::FieldsThatAreNotColumns(inst->Writes()), " "), "");
    auto once = exportFlow(createdID(first), true);
    ASSERT_EQ(once.code, 0) << once.err;
    auto second = create(writeTemp(once.out), {"--output", "json"});
    ASSERT_EQ(second.code, 0) << second.err << second.out;
    auto twice = exportFlow(createdID(second), true);
    ASSERT_EQ(twice.code, 0) << twice.err;
    EXPECT_EQ(withoutIdentities(once.out), withoutIdentities(twice.out));
  }
}

// The records a created flow has, named and linked as Flow Designer names and links them.
TEST_F(CreateFixture, RecordsAreNamedAndLinkedAsTheDesignerDoes) {
  auto r = create(writeTemp(kEveryStep), {"--output", "json"});
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  const std::string id = createdID(r);
  const auto tables = inst->Tables();
  // Rows the run wrote hold text; the sample's hold {value, display_value} too.
  auto text = [](const nlohmann::json& row, const char* field) {
    auto it = row.find(field);
    return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
  };
  auto rowsOf = [&](const std::string& table) {
    std::vector<nlohmann::json> out;
    for (const auto& row : tables.at(table)) {
      for (const char* owner : {"flow", "model_id", "sys_id"}) {
        if (text(row, owner) == id) {
          out.push_back(row);
          break;
        }
      }
    }
    return out;
  };
  const auto flow = rowsOf("sys_hub_flow");
  ASSERT_EQ(flow.size(), 1u);
  EXPECT_EQ(flow[0].value("internal_name", ""), "every_step");

  const auto triggers = rowsOf("sys_hub_trigger_instance");
  ASSERT_EQ(triggers.size(), 1u);
  EXPECT_EQ(triggers[0].value("name", ""), "Created");
  EXPECT_FALSE(triggers[0].contains("table"));
  // Its table and condition are value records of it, as its definition's inputs.
  std::map<std::string, std::string> values;
  for (const auto& v : tables.at("sys_variable_value")) {
    if (text(v, "document_key") == triggers[0].value("sys_id", "")) {
      EXPECT_EQ(v.value("document", ""), "sys_hub_trigger_instance");
      values[v.value("variable", "")] = v.value("value", "");
    }
  }
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"cfca92e0c31322002841b63b12d3ae00", "incident"},
                                                        {"66aadea0c31322002841b63b12d3aebf", "priority=1"}}));
  // The trigger's pills carry its definition's name.
  EXPECT_NE(flow[0].value("label_cache", "").find("\"Created_1.current"), std::string::npos);

  std::map<std::string, std::string> inputs;
  for (const auto& v : rowsOf("sys_hub_flow_input")) {
    EXPECT_EQ(v.value("name", ""), "var__m_sys_hub_flow_input_" + id);
    EXPECT_EQ(v.value("model", ""), id);
    EXPECT_EQ(v.value("model_table", ""), "sys_hub_flow");
    inputs[v.value("element", "")] = v.value("internal_type", "");
  }
  EXPECT_EQ(inputs, (std::map<std::string, std::string>{{"current", "document_id"}, {"table_name", "table_name"}}));
  const auto variables = rowsOf("sys_hub_flow_variable");
  ASSERT_EQ(variables.size(), 1u);
  EXPECT_EQ(variables[0].value("name", ""), "var__m_sys_hub_flow_variable_" + id);
  EXPECT_EQ(variables[0].value("element", ""), "counter");

  const auto stages = rowsOf("sys_hub_flow_stage");
  ASSERT_EQ(stages.size(), 1u);
  EXPECT_EQ(stages[0].value("order", ""), "0");
  EXPECT_EQ(stages[0].value("component_indexes", ""), "1");
  EXPECT_EQ(stages[0].value("type", ""), "standard");
  EXPECT_EQ(stages[0].value("stage_id", "").size(), 36u);

  // An action names the version it runs and the definition it comes from,
  // and its values hold an entry for every input of the action.
  const auto actions = rowsOf("sys_hub_action_instance_v2");
  // The writes go side by side, so the rows are in no fixed order.
  const auto found = std::find_if(actions.begin(), actions.end(), [](const nlohmann::json& a) {
    return a.value("action_type_parent", "") == "e7a1c3b5d9f24e6a8b0c2d4e6f8a0b1c";
  });
  ASSERT_NE(found, actions.end());
  const auto& lookup = *found;
  EXPECT_EQ(lookup.value("compiled_snapshot", ""), lookup.value("action_type", ""));
  auto stored = model::InflateStoredValues(lookup.value("values", ""));
  ASSERT_TRUE(stored);
  const auto entries = nlohmann::json::parse(*stored);
  ASSERT_TRUE(entries.is_array());
  std::vector<std::string> names;
  for (const auto& e : entries) {
    names.push_back(e.value("name", ""));
    for (const char* member : {"id", "name", "value", "displayValue", "children", "parameter", "scriptActive"}) {
      EXPECT_TRUE(e.contains(member)) << member;
    }
    EXPECT_EQ(e["parameter"].size(), 28u);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"table", "conditions"}));
  for (const auto& logic : rowsOf("sys_hub_flow_logic_instance_v2")) {
    EXPECT_EQ(logic.value("block", "").size(), 32u);
    auto values = model::InflateStoredValues(logic.value("values", ""));
    ASSERT_TRUE(values);
    EXPECT_EQ(nlohmann::json::parse(*values).size(), 6u) << *values;
  }
}

TEST_F(CreateFixture, EveryStepTypeKeepsItsKindNestingAndOrder) {
  auto r = create(writeTemp(kEveryStep), {"--output", "json"});
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  auto e = exportFlow(createdID(r));
  ASSERT_EQ(e.code, 0) << e.err;
  auto def = schema::Parse(e.out);
  ASSERT_TRUE(def) << def.error().message();
  std::function<std::string(const std::vector<schema::StepDef>&)> shape =
      [&](const std::vector<schema::StepDef>& steps) {
        std::string out = "[";
        for (const auto& s : steps) {
          out += std::string(s.TypeName());
          if (!s.Then.empty()) out += " then" + shape(s.Then);
          for (const auto& ei : s.ElseIfs) out += " elif" + shape(ei.Then);
          if (!s.Else.empty()) out += " else" + shape(s.Else);
          if (!s.Do.empty()) out += " do" + shape(s.Do);
          if (!s.Catch.empty()) out += " catch" + shape(s.Catch);
          for (const auto& b : s.Branches) out += " branch" + shape(b);
          out += ";";
        }
        return out + "]";
      };
  auto source = schema::Parse(kEveryStep);
  ASSERT_TRUE(source);
  EXPECT_EQ(shape(def->Steps), shape(source->Steps));
  ASSERT_EQ(def->Variables.size(), 1u);
  EXPECT_EQ(def->Variables[0].Name, "counter");
  EXPECT_EQ(def->Variables[0].Type, "integer");
  ASSERT_EQ(def->Stages.size(), 1u);
  EXPECT_EQ(def->Stages[0].Value, "start");
  // A stage is kept as the step it starts at.
  ASSERT_EQ(def->Stages[0].Steps.size(), 1u);
  EXPECT_EQ(def->Stages[0].Steps[0].Index, 1);
  // The condition is a value record of the trigger, read back as an input
  // of the trigger.
  EXPECT_EQ(def->Trigger->Table, "incident");
  EXPECT_EQ(def->Trigger->Conditions, "priority=1");
  EXPECT_EQ(def->Steps[1].TypeText, "priority is 1");
  EXPECT_EQ(def->Steps[1].ElseIfs.vec().at(0).Condition, "priority is 2");
  EXPECT_EQ(def->Steps[1].Else.vec().at(0).Inputs.at("message").Forms->Script, "return 'other';");
  EXPECT_EQ(def->Steps[1].Then.vec().at(0).Inputs.at("values").FieldMap.at("work_notes"),
            "Seen by \xe2\x80\xb9Var: counter\xe2\x80\xba");
}

TEST_F(CreateFixture, ADryRunPrintsThePlanAndWritesNothing) {
  auto r = create(writeTemp(kEveryStep), {"--dry-run"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(inst->Writes().empty());
  EXPECT_NE(r.out.find("+ POST sys_hub_flow  \"Every Step\"\n"), std::string::npos) << r.out;
  EXPECT_NE(
      r.out.find("+ POST sys_hub_action_instance_v2  \"Update Record\" (update_record) in If \"priority is 1\"\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\nPlan: 28 records to create (1 flow, 1 trigger, 20 steps, 2 inputs, 1 variable, 1 stage, "
                       "2 input values).\n"),
            std::string::npos)
      << r.out;

  auto j = create(writeTemp(kEveryStep), {"--dry-run", "--output", "json"});
  ASSERT_EQ(j.code, 0) << j.err;
  auto plan = nlohmann::json::parse(j.out);
  EXPECT_EQ(plan["summary"]["records"], 28);
  EXPECT_EQ(plan["plan"][0]["method"], "POST");
  EXPECT_EQ(plan["plan"][0]["table"], "sys_hub_flow");
  EXPECT_EQ(plan["plan"][0]["fields"]["status"], "draft");
  EXPECT_TRUE(inst->Writes().empty());
}

TEST_F(CreateFixture, AnInvalidDocumentSendsNoRequest) {
  auto r = create(writeTemp("name: x\ntype: flow\nsteps: []\n"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("trigger is required when type is 'flow'"), std::string::npos) << r.err;
  EXPECT_EQ(inst->RequestCount(), 0u);
  // A pill naming nothing of the document is found before any request too.
  auto pill = create(writeTemp(
      "name: x\ntype: subflow\nsteps:\n  - action: log\n    inputs:\n      message: $trigger.current.number\n"));
  EXPECT_EQ(pill.code, 1);
  EXPECT_NE(pill.err.find("needs a trigger"), std::string::npos) << pill.err;
  EXPECT_EQ(inst->RequestCount(), 0u);
}

TEST_F(CreateFixture, ANameTheInstanceLacksSendsOnlyLookups) {
  auto r = create(writeTemp("name: x\ntype: subflow\nsteps:\n  - action: log\n  - action: Look Up Recrods\n"));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("steps[1] (line 5): action \"Look Up Recrods\" is not on the instance; the closest it has is "
                       "\"Look Up Records\""),
            std::string::npos)
      << r.err;
  EXPECT_TRUE(inst->Writes().empty());
}

// A failure at the first, a middle and the last write, and a refusal of the
// user's rights at the first: afterwards the tables hold what they held.
TEST_F(CreateFixture, AFailedRunLeavesNothingBehind) {
  const std::string path = writeTemp(kEveryStep);
  const std::pair<int, int> faults[] = {{1, 500}, {12, 500}, {24, 500}, {1, 401}, {1, 403}};
  for (const auto& [nth, status] : faults) {
    SCOPED_TRACE("write " + std::to_string(nth) + " answers " + std::to_string(status));
    fake::Config cfg;
    cfg.writeStatus[nth] = status;
    start(cfg);
    const auto before = inst->Tables();
    auto r = create(path);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Nothing was left behind"), std::string::npos) << r.err;
    if (status == 401) {
      EXPECT_NE(r.err.find("authentication failed (401)"), std::string::npos) << r.err;
    }
    EXPECT_EQ(changedTables(before, inst->Tables()), "");
  }
}

TEST_F(CreateFixture, AFailedUndoNamesEveryRecordLeftBehind) {
  // The last of the template's four writes fails; the steps' table refuses
  // every delete. The three writes after the flow's run side by side, so
  // which record failed differs from run to run; what is checked does not.
  fake::Config cfg;
  cfg.writeStatus[4] = 500;
  cfg.deleteStatus["sys_hub_action_instance_v2"] = 500;
  start(cfg);
  const auto before = inst->Tables();
  auto r = create(writeTemp(RunCli({"--init"}).out));
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("; delete them by hand:"), std::string::npos) << r.err;
  // Every record of the run still on the instance is named (an insert that
  // failed is named too: whether it landed cannot be told while its table
  // refuses deletes); the records of the other tables are deleted.
  size_t leftOver = 0;
  const auto tables = inst->Tables();
  for (const auto& row : tables.at("sys_hub_action_instance_v2")) {
    const std::string id = row["sys_id"].is_string() ? row["sys_id"].get<std::string>() : "";
    if (id.rfind("6c0ffee", 0) == 0) continue;  // the sample's own rows
    ++leftOver;
    EXPECT_NE(r.err.find("\n  sys_hub_action_instance_v2 " + id), std::string::npos) << r.err;
  }
  EXPECT_GE(leftOver, 1u);
  EXPECT_EQ(tables.at("sys_hub_flow"), before.at("sys_hub_flow"));
  EXPECT_EQ(tables.at("sys_hub_trigger_instance"), before.at("sys_hub_trigger_instance"));
}

TEST_F(CreateFixture, AnInterruptDuringAWriteUndoesTheRun) {
  fake::Config cfg;
  cfg.writeDelay[3] = 1500ms;
  start(cfg);
  const auto before = inst->Tables();
  testsupport::BinaryProcess proc({"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--create",
                                   writeTemp(RunCli({"--init"}).out), "--no-color"});
  bool writing = false;
  for (int i = 0; i < 1000 && !writing; ++i) {
    writing = inst->Writes().size() >= 3;
    if (!writing) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(writing);
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  const auto code = proc.WaitForExit(20s);
  ASSERT_TRUE(code) << "tavrine did not end after the interrupt";
  EXPECT_EQ(*code, 1);
  EXPECT_NE(proc.Err().find("Nothing was left behind"), std::string::npos) << proc.Err();
  EXPECT_EQ(changedTables(before, inst->Tables()), "");
}

TEST_F(CreateFixture, ASecondFlowOfTheSameNameIsNamedInThePlan) {
  const std::string path = writeTemp(RunCli({"--init", "--init-name", "Incident Escalation"}).out);
  auto r = create(path, {"--dry-run"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("Warning: a flow named \"Incident Escalation\" already exists (" +
                       std::string(testsupport::kFlow1) + "); this creates another one\n"),
            std::string::npos)
      << r.err;
}

}  // namespace

namespace {

// Every text a table's rows hold, for finding what a run stored.
std::string rowsText(const nlohmann::json& rows, const std::string& flowID) {
  std::string out;
  for (const auto& row : rows) {
    if (row.value("flow", nlohmann::json()).dump().find(flowID) == std::string::npos &&
        row.value("sys_id", nlohmann::json()).dump().find(flowID) == std::string::npos) {
      continue;
    }
    out += row.dump() + "\n";
  }
  return out;
}

// A copy made from a plain export keeps its pills: the labels the export
// shows them by are turned back into pills, and its label cache names them.
TEST_F(CreateFixture, ACopyOfAPlainExportKeepsItsPills) {
  auto first = create(writeTemp(kEveryStep), {"--output", "json"});
  ASSERT_EQ(first.code, 0) << first.err;
  auto plain = exportFlow(createdID(first));
  ASSERT_EQ(plain.code, 0) << plain.err;
  ASSERT_NE(plain.out.find("\xe2\x80\xb9Trigger: number\xe2\x80\xba"), std::string::npos) << plain.out;
  ASSERT_NE(plain.out.find("\xe2\x80\xb9Step 1 - Look Up Record: record\xe2\x80\xba"), std::string::npos);
  ASSERT_NE(plain.out.find("\xe2\x80\xb9Var: counter\xe2\x80\xba"), std::string::npos);
  auto copy = create(writeTemp(plain.out), {"--output", "json"});
  ASSERT_EQ(copy.code, 0) << copy.err;
  const std::string copyID = createdID(copy);
  auto again = exportFlow(copyID);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.out, plain.out);
  // Stored as pills, never as the labels' text, and named by the label cache.
  const auto tables = inst->Tables();
  const std::string flow = rowsText(tables.at("sys_hub_flow"), copyID);
  EXPECT_NE(flow.find("current.number"), std::string::npos) << flow;
  EXPECT_NE(flow.find("flow_variable.counter"), std::string::npos) << flow;
  for (const char* table : {"sys_hub_action_instance_v2", "sys_hub_flow_logic_instance_v2", "sys_hub_flow_stage"}) {
    EXPECT_EQ(rowsText(tables.at(table), copyID).find("\xe2\x80\xb9"), std::string::npos) << table;
  }
}

// A label that names nothing of the document is refused at its line, before
// any request, as validation refuses a mistake.
TEST_F(CreateFixture, ALabelThatNamesNothingIsRefusedAtItsLine) {
  struct Case {
    const char* label;
    const char* why;
  } cases[] = {
      {"\xe2\x80\xb9Step 7 - Log: message\xe2\x80\xba", "the document has no step numbered 7"},
      {"\xe2\x80\xb9Var: missing\xe2\x80\xba", "names no variable of the document"},
      {"\xe2\x80\xb9Trigger: Caller ID\xe2\x80\xba", "field \"Caller ID\" is not a name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    inst->ResetCounters();
    auto r = create(writeTemp(std::string("name: x\ntype: flow\ntrigger:\n  type: record_created\n  table: incident\n"
                                          "steps:\n  - action: log\n    inputs:\n      message: \"Seen ") +
                              c.label + "\"\n"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("(line 9)"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_EQ(inst->RequestCount(), 0u);
  }
}

}  // namespace
