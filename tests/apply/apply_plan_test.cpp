// The applier against a fake instance that stops answering mid-run.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "apply/apply_plan.h"
#include "apply/encode_flow.h"
#include "apply/layout.h"
#include "fake_instance.h"
#include "schema/flow_def_reader.h"
#include "schema/template.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// When a delete gets no answer, the instance is out of reach: the undo
// lists what is left instead of waiting out one request timeout per record.
TEST(ApplyPlanTest, AnUndoThatGetsNoAnswerStopsTrying) {
  fake::Config cfg;
  cfg.writeStatus[3] = 500;                                      // the run fails at its third write
  for (int nth = 5; nth <= 8; ++nth) cfg.writeDelay[nth] = 30s;  // no delete answers in time
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  auto def = schema::Parse(schema::GenerateTemplate("flow", "Reach"));
  ASSERT_TRUE(def) << def.error().message();
  auto ids = apply::CountingIds();
  const apply::Layout layout = apply::LayOut(*def, *ids);
  apply::ResolvedNames names;
  names.actions["lookup_record"] = {std::string(32, 'a'), "Look Up Record"};
  names.actions["update_record"] = {std::string(32, 'b'), "Update Record"};
  auto plan = apply::EncodeFlow(*def, layout, names, *ids);
  ASSERT_TRUE(plan) << plan.error().message();
  ASSERT_EQ(plan->calls.size(), 6u);  // flow, trigger, its flow inputs current and table_name, two steps

  sn::ClientOptions options = testsupport::TestClientOptions();
  options.http.timeout = 2s;
  const sn::Client client = sn::NewClient(inst->BaseURL(), "admin", "admin", options);
  const apply::ApplyOutcome outcome = apply::ApplyPlanCtx(util::Context::Background(), client, *plan);
  ASSERT_FALSE(outcome.ok());
  EXPECT_FALSE(outcome.nothingLeft());
  // How many inserts went out side by side before the failure, and which
  // of them got no answer, varies from run to run. Whatever it was: the undo
  // stopped at the first delete without an answer, and every insert sent
  // but the refused third (which never happened) is taken back or named.
  size_t inserts = 0, deletes = 0;
  for (const auto& w : inst->Writes()) {
    inserts += w.method == "POST" ? 1 : 0;
    deletes += w.method == "DELETE" ? 1 : 0;
  }
  EXPECT_EQ(deletes, outcome.undone + 1);
  EXPECT_FALSE(outcome.leftBehind.empty());
  EXPECT_EQ(outcome.undone + outcome.leftBehind.size() + outcome.inDoubt.size(), inserts - 1);
}

// A few records of a table the tests write, each a call of one plan.
constexpr const char* kTable = "sys_hub_flow_stage";

std::string idOf(char c) { return std::string(32, c); }

apply::Call post(char id, int depth = 1) {
  apply::Call c;
  c.method = apply::Method::Post;
  c.table = kTable;
  c.sysID = idOf(id);
  c.fields = {{"sys_id", c.sysID}, {"label", std::string("new ") + id}};
  c.depth = depth;
  return c;
}

apply::Call patch(char id, const std::string& seenModCount, int depth = 1) {
  apply::Call c;
  c.method = apply::Method::Patch;
  c.table = kTable;
  c.sysID = idOf(id);
  c.fields = {{"label", "ours"}};
  c.undoFields = {{"label", "before"}};
  c.depth = depth;
  c.precondition = apply::Precondition::Unchanged;
  c.seenModCount = seenModCount;
  return c;
}

struct Applier {
  std::unique_ptr<fake::FakeInstance> inst;
  sn::Client client;

  explicit Applier(fake::Config cfg = {})
      : inst(testsupport::StartSampleInstance(std::move(cfg))),
        client(sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions())) {}

  // The table's row with this sys_id; null when there is none.
  nlohmann::json row(char id) const {
    const auto tables = inst->Tables();
    if (tables.count(kTable) == 0) return nullptr;
    for (const auto& r : tables.at(kTable)) {
      if (r.value("sys_id", "") == idOf(id)) return r;
    }
    return nullptr;
  }
  size_t writes(const std::string& method) const {
    size_t n = 0;
    for (const auto& w : inst->Writes()) n += w.method == method ? 1 : 0;
    return n;
  }
};

// An insert the instance refuses (its sys_id is another record's) did not
// happen, so the undo leaves that record alone.
TEST(ApplyPlanTest, ARefusedInsertIsNotTakenBack) {
  Applier a;
  a.inst->AddRecord(kTable, {{"sys_id", idOf('c')}, {"label", "another flow's"}});
  apply::Plan plan;
  plan.calls = {post('a'), post('c', 2)};
  const auto out = apply::ApplyPlanCtx(util::Context::Background(), a.client, plan);
  ASSERT_FALSE(out.ok());
  EXPECT_NE(out.error->message().find("403"), std::string::npos) << out.error->message();
  EXPECT_TRUE(out.nothingLeft()) << apply::UndoReport(out);
  EXPECT_EQ(a.row('a'), nullptr);
  ASSERT_NE(a.row('c'), nullptr);
  EXPECT_EQ(a.row('c')["label"], "another flow's");
  EXPECT_EQ(a.writes("DELETE"), 1u);  // only the record this run made
}

// A sys_id taken, or a record changed since the plan was checked: refused
// before any write.
TEST(ApplyPlanTest, PreconditionsAreCheckedBeforeAnyWrite) {
  struct Case {
    const char* name;
    std::function<apply::Call()> call;
    std::string said;
  };
  const Case cases[] = {
      {"a sys_id to insert under is taken",
       [] {
         auto c = post('b');
         c.precondition = apply::Precondition::Free;
         return c;
       },
       "a record already has this sys_id"},
      {"a record changed since", [] { return patch('b', "0"); }, "was changed on"},
      {"a record gone", [] { return patch('d', "0"); }, "is no longer on the instance"},
      {"a record of a published version", [] { return patch('e', ""); },
       "belongs to " + std::string(32, '9') + ", a published version of the flow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Applier a;
    a.inst->AddRecord(kTable, {{"sys_id", idOf('b')}, {"label", "before"}});
    a.inst->EditRecord(kTable, idOf('b'), {{"label", "before"}});  // change count 1
    a.inst->AddRecord(kTable, {{"sys_id", idOf('e')}, {"label", "before"}, {"flow", idOf('9')}});
    apply::Plan plan;
    plan.flowSysID = idOf('f');
    plan.calls = {post('a'), c.call()};
    const auto out = apply::ApplyPlanCtx(util::Context::Background(), a.client, plan);
    ASSERT_FALSE(out.ok());
    EXPECT_TRUE(out.error->Is(util::ErrorKind::Conflict));
    EXPECT_NE(out.error->message().find(c.said), std::string::npos) << out.error->message();
    EXPECT_TRUE(a.inst->Writes().empty());
    EXPECT_TRUE(out.nothingLeft());
  }
}

// A colleague's change lands between the check and the write: the answer's
// change count shows it, the run stops, names the record and takes back its
// own fields; the colleague's change to another field stays.
TEST(ApplyPlanTest, AChangeLandingBetweenTheCheckAndTheWriteStopsTheRun) {
  fake::Config cfg;
  cfg.beforeWrite[2] = [](fake::FakeInstance& inst) { inst.EditRecord(kTable, idOf('b'), {{"comment", "theirs"}}); };
  Applier a(cfg);
  a.inst->AddRecord(kTable, {{"sys_id", idOf('b')}, {"label", "before"}});
  apply::Plan plan;
  plan.calls = {post('a'), patch('b', "0", 2)};
  const auto out = apply::ApplyPlanCtx(util::Context::Background(), a.client, plan);
  ASSERT_FALSE(out.ok());
  EXPECT_TRUE(out.error->Is(util::ErrorKind::Conflict));
  EXPECT_NE(out.error->message().find("someone else changed " + std::string(kTable) + " " + idOf('b')),
            std::string::npos)
      << out.error->message();
  EXPECT_TRUE(out.nothingLeft()) << apply::UndoReport(out);
  EXPECT_EQ(a.row('a'), nullptr);
  EXPECT_EQ(a.row('b')["label"], "before");
  EXPECT_EQ(a.row('b')["comment"], "theirs");
}

// Someone changes a record after this run wrote it: the undo leaves it and says so.
TEST(ApplyPlanTest, TheUndoLeavesARecordChangedAfterTheRunWroteIt) {
  fake::Config cfg;
  cfg.writeStatus[3] = 400;  // the run fails at its third write
  cfg.beforeWrite[3] = [](fake::FakeInstance& inst) { inst.EditRecord(kTable, idOf('b'), {{"label", "theirs"}}); };
  Applier a(cfg);
  a.inst->AddRecord(kTable, {{"sys_id", idOf('b')}, {"label", "before"}});
  apply::Plan plan;
  plan.calls = {patch('b', "0"), post('a', 2), post('c', 3)};
  const auto out = apply::ApplyPlanCtx(util::Context::Background(), a.client, plan);
  ASSERT_FALSE(out.ok());
  ASSERT_EQ(out.leftBehind.size(), 1u) << apply::UndoReport(out);
  EXPECT_EQ(out.leftBehind[0].sysID, idOf('b'));
  EXPECT_EQ(out.leftBehind[0].state, apply::LeftState::ChangedByOthers);
  EXPECT_EQ(a.row('b')["label"], "theirs");
  EXPECT_EQ(a.row('a'), nullptr);
  EXPECT_EQ(apply::UndoReport(out).find("Nothing was left"), std::string::npos);
}

// A write whose answer never comes but which lands later: with time to land,
// the read back finds it and takes it back; without, the message names it
// as in doubt and never says that nothing was left.
TEST(ApplyPlanTest, AWriteWithoutAnAnswerIsReadBack) {
  for (const auto settle : {1500ms, 0ms}) {
    SCOPED_TRACE(settle.count());
    fake::Config cfg;
    cfg.writeDelay[2] = 600ms;
    Applier a(cfg);
    apply::Plan plan;
    plan.calls = {post('a'), post('b', 2)};
    apply::ApplyOptions options;
    options.writeTimeout = 200ms;
    options.settle = settle;
    const auto out = apply::ApplyPlanCtx(util::Context::Background(), a.client, plan, options);
    ASSERT_FALSE(out.ok());
    const std::string report = apply::UndoReport(out);
    if (settle > 0ms) {
      EXPECT_TRUE(out.nothingLeft()) << report;
      EXPECT_EQ(a.row('b'), nullptr);
    } else {
      EXPECT_FALSE(out.nothingLeft());
      ASSERT_EQ(out.inDoubt.size(), 1u);
      EXPECT_EQ(report.find("Nothing was left"), std::string::npos) << report;
      EXPECT_NE(report.find(std::string(kTable) + " " + idOf('b') + " (POST)"), std::string::npos) << report;
    }
    EXPECT_EQ(a.row('a'), nullptr);
  }
}

// A stopped undo names every record it did not reach.
TEST(ApplyPlanTest, AStoppedUndoNamesWhatIsLeft) {
  Applier a;
  const util::Context run = util::Context::Background().WithCancel();
  apply::Plan plan;
  plan.calls = {post('a'), post('b')};
  apply::ApplyOptions options;
  options.concurrency = 1;
  options.stopUndo = util::Context::Background().WithCancel();
  size_t undoing = 0;
  options.undoing = [&](size_t n) {
    undoing = n;
    options.stopUndo.Cancel();  // the second interrupt, at once
  };
  options.progress = [&](size_t done, size_t) {
    if (done == 2) run.Cancel();
  };
  const auto out = apply::ApplyPlanCtx(run, a.client, plan, options);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(undoing, 2u);
  ASSERT_EQ(out.leftBehind.size(), 2u);
  for (const auto& l : out.leftBehind) EXPECT_EQ(l.state, apply::LeftState::UndoStopped);
  EXPECT_NE(a.row('a'), nullptr);
  EXPECT_NE(a.row('b'), nullptr);
}

}  // namespace
