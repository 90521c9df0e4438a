// The fake instance's Table API writes, spoken to over plain HTTP, and the
// processflow answer it builds for a flow written through them.
#include <httplib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "fake_instance.h"
#include "model/values.h"
#include "sn/processflow.h"
#include "support/test_support.h"
#include "util/sys_id.h"

namespace {

using nlohmann::json;

constexpr const char* kStage = "sys_hub_flow_stage";
constexpr const char* kTypes = "sys_hub_action_type_definition";
constexpr const char* kID = "0123456789abcdef0123456789abcdef";
// Well formed like kID, but no test stores a record under it, so lookups by it must find nothing.
constexpr const char* kAbsent = "fedcba9876543210fedcba9876543210";

// A status of 0 means that no HTTP response came at all. The body is null when the response was
// empty and a discarded value when it was not JSON.
struct Answer {
  int status = 0;
  json body;
};

// Each test calls start() itself rather than through SetUp, so that it can pass its own fault or
// column settings. send() needs the port of the running instance and so must come after it.
struct WritesTest : ::testing::Test {
  void start(fake::Config config = {}) {
    inst = testsupport::StartSampleInstance(std::move(config));
    ASSERT_TRUE(inst);
  }
  Answer send(const std::string& method, const std::string& target, const std::string& body = "",
              bool authenticate = true) {
    httplib::Client c("127.0.0.1", inst->Port());
    if (authenticate) c.set_basic_auth("admin", "admin");
    // A method not named here is sent as GET; GET and DELETE leave the body out.
    auto r = method == "POST"     ? c.Post(target.c_str(), body, "application/json")
             : method == "PATCH"  ? c.Patch(target.c_str(), body, "application/json")
             : method == "PUT"    ? c.Put(target.c_str(), body, "application/json")
             : method == "DELETE" ? c.Delete(target.c_str())
                                  : c.Get(target.c_str());
    if (!r) return {};
    return {r->status, r->body.empty() ? json() : json::parse(r->body, nullptr, false)};
  }
  std::unique_ptr<fake::FakeInstance> inst;
};

// The cases run in order against one instance and build on each other: the first creates the
// record, later ones read, patch, replace and delete it, and the last ones find it gone. Moving a
// case changes the status that others should get.
TEST_F(WritesTest, EndpointsAnswerAsAnInstanceDoes) {
  start();
  const std::string table = std::string("/api/now/table/") + kStage;
  const std::string record = table + "/" + kID, absent = table + "/" + kAbsent;
  struct Case {
    const char* method;
    std::string target;
    std::string body;
    int status;
    bool authenticate = true;
  };
  const std::vector<Case> cases = {
      {"POST", table, json{{"sys_id", kID}, {"label", "Triage"}, {"order", 1}}.dump(), 201},
      {"POST", table, json{{"sys_id", kID}, {"label", "Again"}}.dump(), 403},  // a duplicate sys_id
      {"POST", table, json{{"sys_id", "NOT-AN-ID"}}.dump(), 400},
      {"POST", table, "[1,2]", 400},
      {"POST", table, json{{"label", "x"}}.dump(), 401, false},
      {"GET", record, "", 200},
      {"PATCH", record, json{{"label", "Review"}}.dump(), 200},
      {"PUT", record, json{{"value", "review"}, {"sys_mod_count", "40"}}.dump(), 200},
      {"PATCH", absent, "{}", 404},
      {"PUT", absent, "{}", 404},
      {"DELETE", absent, "", 404},
      {"GET", absent, "", 404},
      {"PATCH", std::string("/api/now/table/no_such_table/") + kID, "{}", 404},
      {"DELETE", record, "", 204},
      {"GET", record, "", 404},
      {"DELETE", record, "", 404},
  };
  json row;
  for (const auto& c : cases) {
    const Answer a = send(c.method, c.target, c.body, c.authenticate);
    EXPECT_EQ(a.status, c.status) << c.method << " " << c.target << " " << c.body;
    // Kept only from answers that carry a record; errors and the empty 204 leave the previous row
    // in place.
    if (a.status == 200 || a.status == 201) row = a.body["result"];
    // Only the first GET succeeds, and it comes before any update, hence the original label and a
    // modification count of 0.
    if (std::string(c.method) == "GET" && a.status == 200) {
      EXPECT_EQ(row["label"], "Triage") << "the stored fields, numbers as text";
      EXPECT_EQ(row["order"], "1");
      EXPECT_EQ(row["sys_mod_count"], "0");
      EXPECT_EQ(row["sys_created_by"], "admin");
    }
    if (std::string(c.method) == "PUT" && a.status == 200) {
      EXPECT_EQ(row["label"], "Review") << "an update keeps the fields it does not name";
      EXPECT_EQ(row["value"], "review");
      // The insert starts the count at 0, PATCH makes it 1 and PUT makes it 2; the 40 sent in the
      // PUT body is ignored.
      EXPECT_EQ(row["sys_mod_count"], "2") << "system fields are the instance's own";
    }
  }
  // Every write of the table is logged with its body; the refused ones too.
  const auto writes = inst->Writes();
  // Sixteen cases less the three GETs. The count includes the write without credentials and the
  // one to an unknown table.
  ASSERT_EQ(writes.size(), 13u);
  EXPECT_EQ(writes[0].method, "POST");
  EXPECT_EQ(json::parse(writes[0].body)["label"], "Triage");
  EXPECT_EQ(writes.back().method, "DELETE");
}

TEST_F(WritesTest, InsertMintsIdsAndSetsTheSystemFields) {
  start();
  // With sysparm_display_value=all each field comes back as an object holding value and
  // display_value, which is why the checks below go one level deeper. The body names no sys_id, so
  // the instance has to make one.
  const Answer a = send("POST", std::string("/api/now/table/") + kStage + "?sysparm_display_value=all",
                        json{{"label", "Triage"}, {"sys_created_by", "mallory"}}.dump());
  ASSERT_EQ(a.status, 201);
  const json& r = a.body["result"];
  EXPECT_TRUE(util::IsSysID(r["sys_id"]["value"].get<std::string>())) << r.dump();
  EXPECT_EQ(r["label"], (json{{"value", "Triage"}, {"display_value", "Triage"}}));
  // regex_match must cover the whole text, so a fraction of a second or a zone suffix would fail.
  const std::regex dateTime(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)");
  for (const char* f : {"sys_created_on", "sys_updated_on"}) {
    EXPECT_TRUE(std::regex_match(r[f]["value"].get<std::string>(), dateTime)) << r[f];
  }
  // The creator comes from the login, not from the name sent in the body.
  EXPECT_EQ(r["sys_created_by"]["value"], "admin");
  EXPECT_EQ(r["sys_updated_by"]["value"], "admin");
  EXPECT_EQ(r["sys_mod_count"]["value"], "0");
}

TEST_F(WritesTest, WrittenRowsAreVisibleToReads) {
  start();
  // Zeta goes in before Alpha, so an answer sorted by name cannot be mistaken for one in order of
  // insertion.
  for (const auto& [name, internal] : {std::pair{"Zeta Step", "zeta"}, std::pair{"Alpha Step", "alpha"}}) {
    ASSERT_EQ(send("POST", std::string("/api/now/table/") + kTypes,
                   json{{"name", name}, {"internal_name", internal}, {"order", "5"}}.dump())
                  .status,
              201);
  }
  // Runs one query on the action type table and gives the names in the order answered. The
  // parameters are taken by value because the query is added to them, and going through Params
  // lets httplib encode the spaces and carets.
  const auto names = [&](const std::string& query, httplib::Params params = {}) {
    httplib::Client c("127.0.0.1", inst->Port());
    c.set_basic_auth("admin", "admin");
    params.emplace("sysparm_query", query);
    const auto r = c.Get((std::string("/api/now/table/") + kTypes).c_str(), params, httplib::Headers{});
    std::vector<std::string> out;
    // The fatal ASSERT macros need a function returning void, so a failed request is recorded by
    // hand and an empty list returned.
    if (!r) {
      ADD_FAILURE() << httplib::to_string(r.error());
      return out;
    }
    EXPECT_EQ(r->status, 200) << r->body;
    const json body = json::parse(r->body);
    for (const auto& row : body["result"]) out.push_back(row["name"].get<std::string>());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names("nameINZeta Step,Alpha Step^ORDERBYname"), (V{"Alpha Step", "Zeta Step"}));
  // Each side of the OR matches a different row: alpha by its internal name and Zeta Step by its
  // name.
  EXPECT_EQ(names("internal_nameINalpha^ORnameINZeta Step^ORDERBYDESCname"), (V{"Zeta Step", "Alpha Step"}));
  EXPECT_EQ(names("nameSTARTSWITHZeta"), (V{"Zeta Step"}));
  // Sorted by name the matches are Alpha Step and Zeta Step; the offset skips the first and the
  // limit keeps one.
  EXPECT_EQ(names("internal_nameINalpha,zeta^ORDERBYname", {{"sysparm_limit", "1"}, {"sysparm_offset", "1"}}),
            (V{"Zeta Step"}));
  // The data files' rows and written ones answer side by side.
  EXPECT_EQ(names("nameINLook Up Record,Alpha Step^ORDERBYname"), (V{"Alpha Step", "Look Up Record"}));
}

TEST_F(WritesTest, WrittenReferencesShowTheRecordTheyName) {
  start();
  // The sys_id of an action type in the sample data; its name is what the reference should
  // display.
  constexpr const char* kLookUpRecord = "e7a1c3b5d9f24e6a8b0c2d4e6f8a0b1c";
  // One reference names a record that exists and the other one that does not, to show both
  // outcomes in the same answer.
  const Answer a = send("POST", "/api/now/table/sys_hub_action_instance_v2?sysparm_display_value=all",
                        json{{"action_type", kLookUpRecord}, {"compiled_snapshot", kAbsent}}.dump());
  ASSERT_EQ(a.status, 201);
  EXPECT_EQ(a.body["result"]["action_type"], (json{{"value", kLookUpRecord}, {"display_value", "Look Up Record"}}));
  EXPECT_EQ(a.body["result"]["compiled_snapshot"]["display_value"], kAbsent) << "no such record: the text itself";
  const std::string id = a.body["result"]["sys_id"]["value"];
  // Reads the record back through a list query, so the display value must be worked out for reads
  // too, not just for the answer to the insert. The equals sign inside the query is written %3D
  // because the target is sent as a ready-made URL.
  const Answer read =
      send("GET", "/api/now/table/sys_hub_action_instance_v2?sysparm_display_value=all&sysparm_query=sys_id%3D" + id);
  ASSERT_EQ(read.body["result"].size(), 1u);
  EXPECT_EQ(read.body["result"][0]["action_type"]["display_value"], "Look Up Record");
  // Without the display parameter the field is the plain sys_id text instead of an object.
  EXPECT_EQ(send("GET", "/api/now/table/sys_hub_action_instance_v2/" + id).body["result"]["action_type"],
            kLookUpRecord);
}

// Calls the query evaluator directly on rows in memory, with no server, so a failure here lies in
// the evaluation and not in the HTTP handling.
TEST(EncodedQueryTest, ConditionsCombineAsOnAnInstance) {
  // The third row holds its name as a value and display_value pair, so conditions must also look
  // inside such objects. The orders 2 and 10 tell numeric sorting from text sorting: descending,
  // 10 comes first as a number, but 2 would as text.
  const json rows = json::parse(R"([
    {"sys_id":"1","name":"Log","internal_name":"log","order":"2","active":"true"},
    {"sys_id":"2","name":"Look Up Record","internal_name":"look_up_record","order":"10","active":"false"},
    {"sys_id":"3","name":{"value":"If","display_value":"If"},"internal_name":"if","order":"1","active":"true"}])");
  // With active=false, name Log and OR internal name if, nothing matches, because rows 1 and 3 are
  // both active; if AND bound tighter, row 3 would come back. ^NQ starts a second query whose
  // matches are added to the first's, so Log and If both answer. A closing ^EQ adds no condition,
  // and an operator that is not known matches no row.
  const struct {
    const char* query;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {"1", "2", "3"}},
      {"nameINLog,If", {"1", "3"}},
      {"internal_nameINlook_up_record", {"2"}},
      {"sys_idIN3,1^ORDERBYorder", {"3", "1"}},
      {"nameNOT INLog", {"2", "3"}},
      {"active=true^nameINLog^ORinternal_nameINif", {"1", "3"}},  // OR binds tighter than AND
      {"active=false^nameINLog^ORinternal_nameINif", {}},
      {"name=Log^NQinternal_name=if", {"1", "3"}},
      {"active!=true", {"2"}},
      {"nameLIKEo", {"1", "2"}},
      {"nameSTARTSWITHLo^ORDERBYDESCorder", {"2", "1"}},
      {"nameENDSWITHRecord", {"2"}},
      {"name=Log^EQ", {"1"}},
      {"nameUNKNOWNOPx", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> ids;
    // Compares ids in sequence, so the cases check the order of the result as well as which rows
    // are in it.
    for (const auto& r : fake::ApplyEncodedQuery(rows, c.query)) ids.push_back(r["sys_id"]);
    EXPECT_EQ(ids, c.ids) << c.query;
  }
}

TEST_F(WritesTest, InjectedFaultsFailDelayAndRefuseWrites) {
  fake::Config config;
  // The keys are positions in the sequence of writes, counted from 1: the second write gets 500
  // and the third 401. Refused writes use up a position too, so an extra write put in below would
  // shift the faults.
  config.writeStatus = {{2, 500}, {3, 401}};
  config.writeDelay = {{1, std::chrono::milliseconds(150)}};
  // This fault goes by table instead of position: it hits the fourth write, a delete of a stage,
  // but not the fifth, a delete in another table.
  config.deleteStatus = {{kStage, 403}};
  start(config);
  // Taken before the first write, for the comparison with the final state.
  const auto before = inst->Tables();
  const std::string table = std::string("/api/now/table/") + kStage;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(send("POST", table, json{{"sys_id", kID}}.dump()).status, 201);
  // Only a lower bound is checked, since a slow machine may take longer but can never take less.
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(150)) << "the first write waits";
  EXPECT_EQ(send("POST", table, json{{"label", "lost"}}.dump()).status, 500);
  EXPECT_EQ(send("PATCH", table + "/" + kID, json{{"label", "lost"}}.dump()).status, 401);
  EXPECT_EQ(send("DELETE", table + "/" + kID).status, 403) << "deletes of the table are refused";
  // Reads do not count as writes, so the next write is the fifth.
  EXPECT_EQ(send("GET", table + "/" + kID).body["result"]["label"], nullptr) << "failed writes change nothing";
  // Not covered by deleteStatus, so the delete reaches the ordinary handling and finds no such
  // record.
  EXPECT_EQ(send("DELETE", std::string("/api/now/table/") + kTypes + "/" + kAbsent).status, 404);

  auto after = inst->Tables();
  ASSERT_EQ(after[kStage].size(), 1u);
  // The snapshot has no stage table, as the insert is what creates it. With that table taken out,
  // the rest must equal the snapshot exactly.
  after.erase(kStage);
  EXPECT_EQ(after, before) << "only the delayed insert landed";
  // Three POST or PATCH requests and two DELETEs; the four that failed are logged along with the
  // one that landed.
  EXPECT_EQ(inst->Writes().size(), 5u);
}

TEST_F(WritesTest, DryRunLogHoldsNoWritesForReadsAndTokens) {
  start();
  httplib::Client c("127.0.0.1", inst->Port());
  // A POST, yet not one to the Table API, so it must count as a request but not as a write.
  c.Post("/oauth_token.do", "grant_type=client_credentials&client_id=tavrine-client&client_secret=tavrine-secret",
         "application/x-www-form-urlencoded");
  send("GET", std::string("/api/now/table/") + kTypes);
  EXPECT_TRUE(inst->Writes().empty());
  // The token request and the read.
  EXPECT_EQ(inst->Requests().size(), 2u);
  // A write that no handler serves is logged all the same.
  send("POST", std::string("/api/now/table/") + kTypes + "/x/y", "{}");
  ASSERT_EQ(inst->Writes().size(), 1u);
  EXPECT_EQ(inst->Writes()[0].body, "{}");
}

// Base64 of gzip of a JSON values object, as an instance stores step values.
std::string storedValues() {
  // Borrows the encoded values of the first sample action instead of holding a copy, so the test
  // follows the sample data when it changes. That row must keep a values field.
  const json rows = json::parse(
      testsupport::ReadFile(testsupport::SourcePath("samples/instance/tables/sys_hub_action_instance_v2.json")));
  return rows[0]["values"].get<std::string>();
}

TEST_F(WritesTest, ProcessFlowOfAWrittenFlowComesFromItsTables) {
  start();
  constexpr const char* kFlow = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  // The ASSERT inside ends only this lambda; the test itself goes on after a failed insert, with
  // the failure recorded.
  const auto post = [&](const char* table, const json& fields) {
    ASSERT_EQ(send("POST", std::string("/api/now/table/") + table, fields.dump()).status, 201) << table;
  };
  post("sys_hub_flow", {{"sys_id", kFlow}, {"name", "Written"}});
  post("sys_hub_action_instance_v2", {{"sys_id", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"},
                                      {"flow", kFlow},
                                      {"ui_id", "u-1"},
                                      {"name", "Look Up Record"},
                                      {"order", "1"},
                                      {"values", storedValues()}});
  // These values cannot be decoded on purpose: the step must still appear in the answer, just
  // without inputs.
  post("sys_hub_flow_logic_instance_v2",
       {{"flow", kFlow}, {"ui_id", "u-2"}, {"name", "If"}, {"order", "2"}, {"values", "not base64 gzip"}});
  post("sys_hub_trigger_instance", {{"flow", kFlow},
                                    {"name", "Created"},
                                    {"trigger_type", "record_create"},
                                    {"table", "incident"},
                                    {"conditions", "active=true"}});
  // The two stages write component_indexes in different forms, a bare list here and a bracketed
  // one in the next, and both must arrive as numbers.
  post(kStage, {{"sys_id", kID},
                {"flow", kFlow},
                {"label", "Triage"},
                {"value", "triage"},
                {"order", "1"},
                {"always_show", "true"},
                {"component_indexes", "0,1"}});
  post(kStage, {{"flow", kFlow},
                {"label", "Done"},
                {"value", "done"},
                {"order", "2"},
                {"always_show", "false"},
                {"component_indexes", "[2]"}});
  // Belongs to a different flow. The check for exactly one action below fails if steps are not
  // selected by flow.
  post("sys_hub_action_instance_v2", {{"flow", "cccccccccccccccccccccccccccccccc"}, {"name", "Other flow"}});

  // Read as the program reads it: every member has the type its decoder wants.
  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  auto pf = sn::FetchProcessFlowCtx(util::Context::Background(), client, kFlow);
  ASSERT_TRUE(pf.ok()) << pf.error().message();
  const auto& d = pf->Result.Data;
  EXPECT_EQ(d.Name, "Written");
  // Fatal, because the next line indexes the list; the same holds for the other size checks before
  // an element is used.
  ASSERT_EQ(d.ActionInstances.size(), 1u);
  const auto& action = d.ActionInstances[0];
  EXPECT_EQ(action.ID, "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
  EXPECT_EQ(action.UIUniqueIdentifier, "u-1");
  EXPECT_EQ(action.Order, "1");
  // The expected inputs are decoded from the same stored text with the program's own decoder, so
  // no list of them has to be kept here.
  auto decoded = model::DecodeCompressedValues(storedValues());
  ASSERT_TRUE(decoded.ok());
  std::vector<std::pair<std::string, std::string>> expected, got;
  for (const auto& v : *decoded) {
    // Stored values can have other categories, and only those marked input should appear among the
    // step's inputs.
    if (v.Category == "input") expected.emplace_back(v.Name, v.Value);
  }
  for (const auto& in : action.Inputs) got.emplace_back(in.Name, in.Value);
  // Without this, two empty lists would compare equal and the next check would prove nothing.
  EXPECT_FALSE(got.empty());
  EXPECT_EQ(got, expected) << "the inputs are the stored values, decoded";
  ASSERT_EQ(d.FlowLogicInstances.size(), 1u);
  EXPECT_TRUE(d.FlowLogicInstances[0].Inputs.empty()) << "values that do not decode give no inputs";
  ASSERT_EQ(d.TriggerInstances.size(), 1u);
  EXPECT_EQ(d.TriggerInstances[0].Type, "record_create");
  ASSERT_EQ(d.Stages.size(), 2u);
  // Stages are keyed by their value field, in lower case here, and not by label or sys_id.
  const auto& triage = d.Stages.at("triage");
  EXPECT_EQ(triage.ID, kID);
  EXPECT_EQ(triage.Label, "Triage");
  // The row stores 1 and true as text; for a stage they arrive as a number and a boolean, while
  // the order of an action stays text.
  EXPECT_EQ(triage.Order, 1);
  EXPECT_TRUE(triage.AlwaysShow);
  EXPECT_EQ(triage.ComponentIndexes, (std::vector<int64_t>{0, 1}));
  EXPECT_EQ(d.Stages.at("done").ComponentIndexes, (std::vector<int64_t>{2}));

  // The data files' flows answer as before: from the file, or not at all.
  auto sample = sn::FetchProcessFlowCtx(util::Context::Background(), client, testsupport::kFlow1);
  ASSERT_TRUE(sample.ok());
  // These stages come from the sample file, which shows that building answers from tables has not
  // replaced it.
  EXPECT_EQ(sample->Result.Data.Stages.size(), 2u);
  EXPECT_FALSE(sn::FetchProcessFlowCtx(util::Context::Background(), client, testsupport::kFlow2).ok());
  EXPECT_FALSE(sn::FetchProcessFlowCtx(util::Context::Background(), client, kAbsent).ok());
}

// A field that is not a column of its table is dropped without an error, as
// a real instance's Table API drops it; with the strict mode off, it stays.
TEST_F(WritesTest, StrictModeKeepsOnlyTheRealColumns) {
  // The second round starts a new instance in place of the first, so kID can be inserted again
  // without being refused as a duplicate.
  for (bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "lenient");
    fake::Config config;
    config.strictColumns = strict;
    start(config);
    const json trigger = {{"sys_id", kID}, {"name", "Created"}, {"table", "incident"}, {"conditions", "active=true"}};
    const auto posted = send("POST", "/api/now/table/sys_hub_trigger_instance", trigger.dump());
    EXPECT_EQ(posted.status, 201);
    // Mixes a real column with an invented one, so the update must drop a single field and still
    // succeed.
    const auto patched = send("PATCH", std::string("/api/now/table/sys_hub_trigger_instance/") + kID,
                              json{{"comment", "c"}, {"no_such_column", "x"}}.dump());
    EXPECT_EQ(patched.status, 200);
    // The record just inserted is the last row of its table. Reading the table directly shows what
    // was stored, whatever the answers said.
    const auto row = inst->Tables().at("sys_hub_trigger_instance").back();
    EXPECT_EQ(row.value("name", ""), "Created");
    EXPECT_EQ(row.value("comment", ""), "c");
    // The same fields are expected in one mode and absent in the other: strict gives false,
    // lenient gives true.
    EXPECT_EQ(row.contains("table"), !strict);
    EXPECT_EQ(row.contains("conditions"), !strict);
    EXPECT_EQ(row.contains("no_such_column"), !strict);
    // A table these facts do not cover keeps what it is sent.
    EXPECT_EQ(send("POST", "/api/now/table/u_custom", json{{"anything", "1"}}.dump()).status, 201);
    // Inserting into a table that is not there yet creates it, whereas the PATCH to an unknown
    // table in the endpoint test gets 404.
    EXPECT_EQ(inst->Tables().at("u_custom").back().value("anything", ""), "1");
  }
}

// The inputs of a trigger and of first-generation steps are records of
// their own, which the processflow answer gathers by the record they belong to.
TEST_F(WritesTest, ProcessFlowGathersInputsKeptInRecordsOfTheirOwn) {
  start();
  constexpr const char* kFlow = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  constexpr const char* kTrigger = "dddddddddddddddddddddddddddddddd";
  constexpr const char* kStep = "eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee";
  const auto post = [&](const char* table, const json& fields) {
    ASSERT_EQ(send("POST", std::string("/api/now/table/") + table, fields.dump()).status, 201) << table;
  };
  post("sys_hub_flow", {{"sys_id", kFlow}, {"name", "First generation"}});
  // The variable records the values point at name the inputs.
  post("sys_hub_action_input", {{"sys_id", "11111111111111111111111111111111"}, {"element", "table"}});
  post("sys_hub_trigger_instance", {{"sys_id", kTrigger}, {"flow", kFlow}, {"trigger_type", "record_create"}});
  // The document and document_key pair names the owner of the value, here the trigger, and
  // variable leads to the record whose element is the input's name. Followed through, this row
  // gives the trigger an input called table with the value incident.
  post("sys_variable_value", {{"document", "sys_hub_trigger_instance"},
                              {"document_key", kTrigger},
                              {"variable", "11111111111111111111111111111111"},
                              {"order", "1"},
                              {"value", "incident"}});
  post("sys_hub_action_instance", {{"sys_id", kStep}, {"flow", kFlow}, {"ui_id", "u-1"}, {"order", "1"}});
  // Uses the same variable as the trigger's row but another owner, so mixing up owners would show
  // as incident where problem is expected.
  post("sys_variable_value", {{"document", "sys_hub_action_instance"},
                              {"document_key", kStep},
                              {"variable", "11111111111111111111111111111111"},
                              {"value", "problem"}});
  // No variable record is involved here: id is the owning step and field is already the input's
  // name.
  post("sys_element_mapping", {{"id", kStep}, {"field", "record"}, {"value", "{{Created_1.current}}"}});
  // The script column is itself JSON, keyed by input name, so the text has to be dumped once here
  // and again as part of the request body.
  post("sys_hub_input_scripts",
       {{"instance", kStep},
        {"input_name", "values"},
        {"referenced_table", "sys_hub_action_instance"},
        {"script", json{{"values", {{"scriptActive", true}, {"script", "return 1;"}}}}.dump()}});

  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  auto pf = sn::FetchProcessFlowCtx(util::Context::Background(), client, kFlow);
  ASSERT_TRUE(pf.ok()) << pf.error().message();
  const auto& d = pf->Result.Data;
  ASSERT_EQ(d.TriggerInstances.size(), 1u);
  ASSERT_EQ(d.TriggerInstances[0].Inputs.size(), 1u);
  EXPECT_EQ(d.TriggerInstances[0].Inputs[0].Name, "table");
  EXPECT_EQ(d.TriggerInstances[0].Inputs[0].Value, "incident");
  ASSERT_EQ(d.ActionInstances.size(), 1u);
  // A map, because the order in which the three sources are gathered does not matter here.
  std::map<std::string, std::string> inputs;
  for (const auto& in : d.ActionInstances[0].Inputs) {
    // Active scripts get a prefix, so an input that arrives as a plain value with the same text
    // would not pass for one.
    inputs[in.Name] = in.ScriptActive && in.Script ? "script: " + in.Script->get<std::string>() : in.Value;
  }
  // One input from each source: table from the variable value, record from the element mapping and
  // values from the input script.
  EXPECT_EQ(inputs, (std::map<std::string, std::string>{
                        {"table", "problem"}, {"record", "{{Created_1.current}}"}, {"values", "script: return 1;"}}));
}

}  // namespace
