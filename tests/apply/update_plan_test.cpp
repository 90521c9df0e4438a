// The update engine, from definitions and records to calls: one pairing
// gives the review and the writes, a record is written only when its meaning
// changed, and stored values come back as the instance holds them but for
// the entries of the inputs the edit changed.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "apply/stored_values.h"
#include "apply/update_plan.h"
#include "model/values.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "support/document_edits.h"

namespace {

// These ids appear both in the metadata of kCurrent and as the keys of records(), so a step or
// stage of the document finds its held record only while the two agree.
constexpr const char* kFlow = "0f000000000000000000000000000001";
constexpr const char* kFind = "0a000000000000000000000000000001";
constexpr const char* kClose = "0a000000000000000000000000000002";
constexpr const char* kStage = "0b000000000000000000000000000001";

// The flow as an export with identities writes it.
const std::string kCurrent = std::string("sys_id: ") + kFlow + R"(
name: Triage
type: flow
trigger:
    type: record_created
    table: incident
stages:
    - label: Look
      value: look
      steps:
        - find
steps:
    - id: find
      uuid: 00000000-0000-4000-8000-000000000001
      action: lookup_record
      name: Look Up Record
      inputs:
        table: incident
    - id: close
      uuid: 00000000-0000-4000-8000-000000000002
      action: update_record
      name: Update Record
      inputs:
        table: incident
        values:
            assigned_to: abc
            state: "2"
_metadata:
    trigger_sys_id: 0f000000000000000000000000000002
    steps:
        00000000-0000-4000-8000-000000000001:
            sys_id: )" + kFind +
                             R"(
            type: action
        00000000-0000-4000-8000-000000000002:
            sys_id: )" + kClose +
                             R"(
            type: action
    stages:
        look: )" + kStage + "\n";

// The steps' values as a real instance stores them: every member, the
// template in the order the designer wrote it, escapes of its JSON writer.
const std::string kFindValues =
    R"([{"id":"p1","name":"table","value":"incident","displayValue":"Incident","children":[],)"
    R"("parameter":{"id":"p1","name":"table","label":"Table","attributes":{"m":"a\u003db"}},"scriptActive":false}])";
// The stored entry is named table_name while the document calls the same input table. The case
// that removes the input expects this entry to be emptied, so the engine has to match the two
// names.
const std::string kCloseTable =
    R"({"id":"p2","name":"table_name","value":"incident","displayValue":"Incident","children":[],)"
    R"("parameter":{"id":"p2","name":"table_name","label":"Table"},"scriptActive":false})";
// The template holds state before assigned_to, the reverse of the document's map, and its display
// text is the designer's prose. Both differences let the cases tell a kept entry from one encoded
// afresh.
const std::string kCloseValues =
    R"({"id":"p3","name":"values","value":"state=2^assigned_to=abc","displayValue":"State 2, Assigned to abc",)"
    R"("children":[{"name":"state"},{"name":"assigned_to"}],"parameter":{"id":"p3","name":"values","label":"Fields"},)"
    R"("scriptActive":false})";

// The flow's label cache as the designer keeps it: the trigger's record
// pill, which no value uses.
std::string designerLabelCache() {
  // The cache comes from the engine's own encoding of the document paired with itself, so the held
  // flow record carries the text the engine computes for this document.
  auto current = schema::Parse(kCurrent);
  EXPECT_TRUE(current) << (current ? "" : current.error().message());
  // ASSERT macros need a function that returns void, so failures here are reported with EXPECT and
  // a fallback is returned.
  if (!current) return "[]";
  auto ids = apply::CountingIds();
  auto update = apply::EncodeUpdate(apply::PairUpdate(*current, *current), apply::ResolvedNames{}, *ids);
  EXPECT_TRUE(update) << (update ? "" : update.error().message());
  // Guards the fixture: a cache of "[]" would mean the trigger's pill was missing. After a failed
  // encoding the empty text passes here, so that failure is reported once, by the line above.
  EXPECT_NE(update ? update->labelCache : "", "[]");
  return update ? update->labelCache : "[]";
}

// The records as the instance holds them.
std::map<std::string, sn::RawRecord> records(const std::string& closeValues, const std::string& closeInputs = "") {
  // Keyed by sys_id, which is how the held records are handed to CompleteUpdate. With closeInputs
  // left out, action_inputs is present but empty.
  std::map<std::string, sn::RawRecord> out;
  out[kFlow] = {{"sys_id", kFlow}, {"name", "Triage"}, {"label_cache", designerLabelCache()}};
  out[kStage] = {{"sys_id", kStage}, {"flow", kFlow}, {"label", "Look"}, {"value", "look"}};
  // No case edits this step, so a call for it would break the comparison of the whole call list.
  out[kFind] = {{"sys_id", kFind}, {"flow", kFlow}, {"values", apply::EncodeStoredValues(kFindValues)}};
  out[kClose] = {{"sys_id", kClose}, {"flow", kFlow}, {"values", closeValues}, {"action_inputs", closeInputs}};
  return out;
}

// Objects at namespace scope in one source file are initialised in the order they are defined, so
// this must stay below the two entries it joins.
const std::string kCloseStored = "[" + kCloseTable + "," + kCloseValues + "]";

// A call as "PATCH <table> <sys_id>: field, field".
std::string shown(const apply::Call& c) {
  // Field values are left out, so a case compares them separately. A call without fields ends
  // after its sys_id, with no colon.
  std::string out = std::string(apply::MethodName(c.method)) + " " + c.table + " " + c.sysID;
  for (size_t i = 0; i < c.fields.size(); ++i) out += (i == 0 ? ": " : ", ") + c.fields[i].name;
  return out;
}

// The marker keeps a field that was not sent apart from one sent empty. Two missing fields would
// compare equal, so check that they are there with shown() first.
std::string fieldOf(const apply::Call& c, const std::string& name) {
  for (const auto& f : c.fields) {
    if (f.name == name) return f.value;
  }
  return "<absent>";
}

// Stored values are compared as inflated JSON text, which makes the check exact down to the order
// of members.
std::string inflated(const std::string& stored) {
  auto text = model::InflateStoredValues(stored);
  EXPECT_TRUE(text) << (text ? "" : text.error().message());
  return text ? *text : "";
}

// The pairing is kept beside the plan because each call's change is an index into
// paired.diff.changes. The plan starts as an error, so an early return cannot pass for a plan
// without calls.
struct Planned {
  apply::PairedUpdate paired;
  util::Result<apply::Plan> plan = util::Error("not planned");
};

// Runs the whole engine in its order: parse both documents, pair them, encode the pairing, then
// complete the update against the held records.
Planned plan(const std::string& edited, const std::map<std::string, sn::RawRecord>& held) {
  auto current = schema::Parse(kCurrent);
  EXPECT_TRUE(current) << (current ? "" : current.error().message());
  auto doc = schema::Parse(edited);
  EXPECT_TRUE(doc) << (doc ? "" : doc.error().message());
  Planned out;
  if (!current || !doc) return out;
  out.paired = apply::PairUpdate(*current, *doc);
  auto ids = apply::CountingIds();
  auto update = apply::EncodeUpdate(out.paired, apply::ResolvedNames{}, *ids);
  // The error is handed on instead of failing here, so that a test may expect a refusal and read
  // its message.
  if (!update) {
    out.plan = update.error();
    return out;
  }
  out.plan = apply::CompleteUpdate(std::move(*update), held);
  return out;
}

// The edit is applied to the text of kCurrent. An empty calls list also demands an empty review,
// and closeValues is looked at only when a call writes kClose.
struct EngineCase {
  const char* name;
  std::function<std::string(const std::string&)> edit;
  std::vector<std::string> calls;
  std::string closeValues;  // the step's stored values sent, when it is written
};

// In the template case only the 2 becomes 3: state stays ahead of assigned_to, and children and
// parameter are kept. The display text becomes the new value itself, "state=3^assigned_to=abc", in
// place of the designer's wording.
std::vector<EngineCase> engineCases() {
  return {
      {"only a stage: exactly the stage's write",
       [](const std::string& s) { return testsupport::Replaced(s, "label: Look\n", "label: Looking\n"); },
       {std::string("PATCH sys_hub_flow_stage ") + kStage + ": label"},
       ""},
      {"one field of a template: the entry keeps its order and members, its neighbour stays byte for byte",
       [](const std::string& s) { return testsupport::Replaced(s, "state: \"2\"", "state: \"3\""); },
       {std::string("PATCH sys_hub_action_instance_v2 ") + kClose + ": values"},
       "[" + kCloseTable + "," +
           R"({"id":"p3","name":"values","value":"state=3^assigned_to=abc","displayValue":"state=3^assigned_to=abc",)"
           R"("children":[{"name":"state"},{"name":"assigned_to"}],"parameter":{"id":"p3","name":"values","label":"Fields"},)"
           R"("scriptActive":false})" +
           "]"},
      {"the keys of a map written in another order change nothing",
       [](const std::string& s) {
         // Swaps two lines of the map and leaves their meaning alone, so neither a call nor a
         // change of the review may result.
         return testsupport::Replaced(s, "            assigned_to: abc\n            state: \"2\"\n",
                                      "            state: \"2\"\n            assigned_to: abc\n");
       },
       {},
       ""},
      {"an input removed empties its entry and keeps the other",
       [](const std::string& s) {
         // The text searched for runs on into "values:" because the lookup step has the same table
         // line; only the update step has values after it.
         return testsupport::Replaced(s, "        table: incident\n        values:", "        values:");
       },
       {std::string("PATCH sys_hub_action_instance_v2 ") + kClose + ": values"},
       "[" +
           std::string(R"({"id":"p2","name":"table_name","value":"","displayValue":"","children":[],)"
                       R"("parameter":{"id":"p2","name":"table_name","label":"Table"},"scriptActive":false})") +
           "," + kCloseValues + "]"},
  };
}

TEST(UpdateEngine, WritesOnlyWhatTheEditChanged) {
  for (const auto& c : engineCases()) {
    const auto held = records(apply::EncodeStoredValues(kCloseStored));
    auto planned = plan(c.edit(kCurrent), held);
    ASSERT_TRUE(planned.plan) << c.name << ": " << planned.plan.error().message();
    std::vector<std::string> calls;
    for (const auto& call : planned.plan->calls) calls.push_back(shown(call));
    // Compares the entire list in order, so an extra, missing or reordered call fails as well as a
    // wrong one.
    EXPECT_EQ(calls, c.calls) << c.name;
    for (const auto& call : planned.plan->calls) {
      // Every call is filed under the change of the review it writes.
      ASSERT_GE(call.change, 0) << c.name << ": " << shown(call);
      // The index must lie inside the review's list, or the call would belong to no change the
      // review shows.
      ASSERT_LT(static_cast<size_t>(call.change), planned.paired.diff.changes.size()) << c.name;
      if (call.sysID == kClose) {
        EXPECT_EQ(inflated(fieldOf(call, "values")), c.closeValues) << c.name;
      }
    }
    // Ties the review to the writes from the other side: where nothing is sent, nothing may be
    // listed as changed.
    if (c.calls.empty()) {
      EXPECT_TRUE(planned.paired.diff.empty()) << c.name;
    }
  }
}

// The review is the difference of the same pairing: the stage is the one change.
TEST(UpdateEngine, TheReviewNamesWhatIsWritten) {
  auto planned = plan(testsupport::Replaced(kCurrent, "label: Look\n", "label: Looking\n"),
                      records(apply::EncodeStoredValues(kCloseStored)));
  ASSERT_TRUE(planned.plan) << planned.plan.error().message();
  // An ASSERT, since the next line indexes the list and must not run on an empty one.
  ASSERT_EQ(planned.paired.diff.changes.size(), 1u);
  EXPECT_EQ(planned.paired.diff.changes[0].part, "stage");
  ASSERT_EQ(planned.plan->calls.size(), 1u);
  EXPECT_EQ(planned.plan->calls[0].change, 0);
  // One field is written, the label, so there is one field to put back.
  EXPECT_EQ(planned.plan->calls[0].undoFields.size(), 1u);
}

// A step's inputs can be held in values, in action_inputs or in both. The blocks cover equal
// copies, a single copy in action_inputs and copies that disagree.
TEST(UpdateEngine, ValuesHeldTwiceAreWrittenAlikeOrTheEditIsRefused) {
  const auto edit = [](const std::string& s) { return testsupport::Replaced(s, "state: \"2\"", "state: \"3\""); };
  const std::string stored = apply::EncodeStoredValues(kCloseStored);
  {
    auto planned = plan(edit(kCurrent), records(stored, stored));
    ASSERT_TRUE(planned.plan) << planned.plan.error().message();
    ASSERT_EQ(planned.plan->calls.size(), 1u);
    const auto& c = planned.plan->calls[0];
    EXPECT_EQ(shown(c), std::string("PATCH sys_hub_action_instance_v2 ") + kClose + ": values, action_inputs");
    // Both fields must carry the same new text, or the copies would disagree after the edit.
    EXPECT_EQ(fieldOf(c, "values"), fieldOf(c, "action_inputs"));
  }
  {
    // Only action_inputs holds them: that is what is written.
    auto planned = plan(edit(kCurrent), records("", stored));
    ASSERT_TRUE(planned.plan) << planned.plan.error().message();
    ASSERT_EQ(planned.plan->calls.size(), 1u);
    EXPECT_EQ(shown(planned.plan->calls[0]),
              std::string("PATCH sys_hub_action_instance_v2 ") + kClose + ": action_inputs");
  }
  {
    // Here values holds the table and template entries while action_inputs holds the table entry
    // alone. The edit is refused, so no plan comes back.
    auto planned = plan(edit(kCurrent), records(stored, apply::EncodeStoredValues("[" + kCloseTable + "]")));
    ASSERT_FALSE(planned.plan);
    EXPECT_NE(planned.plan.error().message().find("its values and its action_inputs hold different inputs"),
              std::string::npos)
        << planned.plan.error().message();
  }
}

}  // namespace
