/*
 * Checks that comparing two flow documents names each edit at the right place and with the right
 * kind. A document is put together from text pieces, one side is edited as text, and both are
 * parsed and handed to DiffFlows. describe() turns the result into short lines that are compared
 * whole; other checks look at the text, summary and JSON made from a diff. Options decide whether
 * identities are compared and whether steps without them pair by content; by default steps pair by
 * identity and a changed identity shows nothing.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "apply/diff_view.h"
#include "apply/flow_diff.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "support/document_edits.h"

namespace {

// A flow as an export with identities writes it, in pieces that the edits
// below put together differently.
const std::string kHead = R"(name: Base
type: flow
trigger:
    type: record_created
    table: incident
steps:
)";
// Step pieces start at four spaces and end with a newline, so they can follow kHead in any order,
// since kHead ends with the open "steps:" key. Each step has its own uuid, ending in 1 to 5, with
// 3 on the step nested in kCheck; it pairs a step with itself after an edit.
const std::string kFind = R"(    - id: find
      uuid: 00000000-0000-4000-8000-000000000001
      action: lookup_record
      name: Look Up Record
      inputs:
        table: incident
)";
// The piece ends inside "then:", so text indented eight spaces and added right after it becomes a
// second step of that list. This is how a step is moved into the If.
const std::string kCheck = R"(    - id: check
      uuid: 00000000-0000-4000-8000-000000000002
      if: priority is 1
      name: If
      then:
        - id: note
          uuid: 00000000-0000-4000-8000-000000000003
          action: log
          name: Log
          inputs:
            message: hi
)";
const std::string kTell = R"(    - id: tell
      uuid: 00000000-0000-4000-8000-000000000004
      action: send_notification
      name: Send Notification
)";
const std::string kClose = R"(    - id: close
      uuid: 00000000-0000-4000-8000-000000000005
      action: update_record
      name: Update Record
)";

const char* markOf(apply::ChangeKind kind) {
  switch (kind) {
    case apply::ChangeKind::Added: return "+";
    case apply::ChangeKind::Changed: return "~";
    case apply::ChangeKind::Moved: return ">";
    case apply::ChangeKind::Removed: return "-";
  }
  return "?";
}

// Each change as "<mark> <part> <path> <fields, comma-separated>".
std::vector<std::string> describe(const std::string& before, const std::string& after,
                                  const apply::DiffOptions& options = {}) {
  auto b = schema::Parse(before);
  auto a = schema::Parse(after);
  // The message is built only when the check fails, so error() is not called on a document that
  // parsed.
  EXPECT_TRUE(b) << b.error().message();
  EXPECT_TRUE(a) << a.error().message();
  std::vector<std::string> out;
  // ASSERT macros need a function that returns void, so the checks above use EXPECT and the
  // function leaves here. The empty list could pass for no difference, but the test has failed by
  // then.
  if (!a || !b) return out;
  for (const auto& c : apply::DiffFlows(*b, *a, options).changes) {
    std::string line = markOf(c.kind);
    // The trigger, the flow and the metadata have an empty path, which leaves two spaces in a row,
    // as in "~ trigger  table", or a trailing space, as in "+ metadata ".
    line += " " + c.part + " " + c.path;
    if (apply::IsChange(c.kind)) {
      for (size_t i = 0; i < c.fields.size(); ++i) line += (i == 0 ? " " : ",") + c.fields[i].field;
    }
    out.push_back(line);
  }
  return out;
}

TEST(FlowDiffTest, NamesEachKindOfEdit) {
  const std::string base = kHead + kFind + kCheck + kTell + kClose;
  const std::string tellInThen = R"(        - id: tell
          uuid: 00000000-0000-4000-8000-000000000004
          action: send_notification
          name: Send Notification
)";
  const std::string moved = kHead + kFind + kCheck + tellInThen + kClose;
  struct Case {
    const char* edit;
    std::string after;
    std::vector<std::string> want;
  };
  // Carries no id and no uuid, so no step of base is its pair and it comes out as added.
  const std::string added = R"(    - action: log
      name: Log
      inputs:
        message: done
)";
  // Paths of added, changed and moved steps count in the document after the edit, those of removed
  // steps in the one before. In the combined edit Send Notification was steps[2] and is gone.
  // Update Record slides from steps[3] to steps[2] but is not reported, as its order among the
  // remaining steps is the same, and the new step is steps[3]. The trigger edit searches up to
  // "\nsteps" because the lookup step has a "table: incident" line as well.
  const Case cases[] = {
      {"nothing", base, {}},
      {"rename a step",
       testsupport::Replaced(base, "name: Send Notification", "name: Tell the team"),
       {"~ step steps[2] name"}},
      {"change an input",
       testsupport::Replaced(base, "message: hi", "message: hello"),
       {"~ step steps[1].then[0] inputs.message"}},
      {"add a step", base + added, {"+ step steps[4]"}},
      {"remove a step", kHead + kFind + kCheck + kClose, {"- step steps[2]"}},
      {"move a step into an If", moved, {"> step steps[1].then[1] place"}},
      {"move and rename a step",
       testsupport::Replaced(moved, "name: Send Notification", "name: Tell the team"),
       {"~ step steps[1].then[1] name,place"}},
      // The step put after another is the one that moved; its neighbours did not.
      {"reorder two steps", kHead + kFind + kCheck + kClose + kTell, {"> step steps[3] order"}},
      {"swap two steps in the middle", kHead + kFind + kTell + kCheck + kClose, {"> step steps[2] order"}},
      {"change the trigger table",
       testsupport::Replaced(base, "    table: incident\nsteps", "    table: problem\nsteps"),
       {"~ trigger  table"}},
      {"a combined edit",
       testsupport::Replaced(kHead + kFind + kCheck + kClose + added, "message: hi", "message: hello"),
       {"~ step steps[1].then[0] inputs.message", "- step steps[2]", "+ step steps[3]"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(base, c.after), c.want) << c.edit;
  }
}

// A field map shows the fields that changed, each as itself.
TEST(FlowDiffTest, ShowsAChangedMapByItsFields) {
  // Indented to continue a step, so it has to come directly after a step piece, here kClose.
  const std::string map = "      inputs:\n        values:\n          state: \"2\"\n          work_notes: Seen\n";
  const std::string base = kHead + kClose + map;
  EXPECT_EQ(describe(base, testsupport::Replaced(base, "state: \"2\"", "state: \"3\"")),
            std::vector<std::string>{"~ step steps[0] inputs.values.state"});
  // Going from no inputs to this map lists its two fields by name, not inputs as a whole.
  EXPECT_EQ(describe(kHead + kClose, base),
            std::vector<std::string>{"~ step steps[0] inputs.values.state,inputs.values.work_notes"});
  auto b = schema::Parse(base);
  auto a = schema::Parse(testsupport::Replaced(base, "state: \"2\"", "state: \"3\""));
  ASSERT_TRUE(b && a);
  EXPECT_NE(apply::DiffText(apply::DiffFlows(*b, *a), apply::Colour::Off)
                .find("    inputs.values.state: \"2\" \xe2\x86\x92 \"3\"\n"),
            std::string::npos);
}

// What does not change meaning shows nothing: key order, quoting, comments.
TEST(FlowDiffTest, IgnoresLayout) {
  const std::string base = kHead + kFind;
  const std::string relaid =
      "# a comment\n" + testsupport::Replaced(testsupport::Replaced(base, "name: Base", "name: \"Base\""),
                                              "      action: lookup_record\n      name: Look Up Record\n",
                                              "      name: 'Look Up Record'  # shown\n      action: lookup_record\n");
  EXPECT_EQ(describe(base, relaid), std::vector<std::string>{});
}

TEST(FlowDiffTest, ShowsFieldsOldToNewAndLongTextsAsLines) {
  // The block text is indented by 14 spaces, deeper than the 12 of "message:", as YAML needs. Only
  // its second line differs between b and a, so "one" stays as context while "two" gets a minus
  // and "three" a plus.
  auto b =
      schema::Parse(kHead + kFind +
                    testsupport::Replaced(kCheck, "message: hi", "message: |-\n              one\n              two"));
  auto a = schema::Parse(
      kHead + kFind +
      testsupport::Replaced(kCheck, "message: hi", "message: |-\n              one\n              three"));
  ASSERT_TRUE(b && a);
  // The eight leading spaces pick the lookup step's table; the trigger's line has only four and
  // stays as it is.
  auto changed =
      schema::Parse(testsupport::Replaced(kHead + kFind, "        table: incident\n", "        table: problem\n"));
  ASSERT_TRUE(changed);
  const std::string text =
      apply::DiffText(apply::DiffFlows(*b, *a), apply::Colour::Off) +
      apply::DiffText(apply::DiffFlows(*schema::Parse(kHead + kFind), *changed), apply::Colour::Off);
  EXPECT_EQ(text,
            "~ step steps[1].then[0] \"Log\" (action: log)\n"
            "    inputs.message: \n"
            "        one\n"
            "      - two\n"
            "      + three\n"
            "\n"
            "Plan: 0 to add, 1 to change, 0 to remove.\n"
            "~ step steps[0] \"Look Up Record\" (action: lookup_record)\n"
            "    inputs.table: \"incident\" \xe2\x86\x92 \"problem\"\n"
            "\n"
            "Plan: 0 to add, 1 to change, 0 to remove.\n");
}

// The same document without step identities, as a plain export writes it.
std::string withoutStepIdentities(const std::string& doc) {
  // Takes out the id, the uuid and the indentation of the next line, so that the next key moves up
  // behind the dash: "- id: find", its uuid line and "action: lookup_record" become "- action:
  // lookup_record". It matches only where uuid directly follows id. Being static, the pattern is
  // compiled once.
  static const std::regex identities(R"(- id: \w+\n +uuid: [0-9a-f-]+\n +)");
  return std::regex_replace(doc, identities, "- ");
}

// A stage names its steps by id or by order number; both name the same step.
TEST(FlowDiffTest, StageStepsCompareByTheStepTheyName) {
  // Order numbers count nested steps too: find is 1, check is 2, and note, inside check, is 3. So
  // 1 and 2 equal find and check, while 1 and 3 are a change.
  const std::string steps = kHead + kFind + kCheck;
  auto stage = [](const std::string& refs) {
    return "stages:\n    - label: One\n      value: one\n      steps:\n" + refs;
  };
  const std::string byID = steps + stage("        - find\n        - check\n");
  EXPECT_EQ(describe(byID, steps + stage("        - 1\n        - 2\n")), std::vector<std::string>{});
  EXPECT_EQ(describe(byID, steps + stage("        - 1\n        - 3\n")), std::vector<std::string>{"~ stage one steps"});
  // Every reference is named alike, one that names nothing too.
  auto b = schema::Parse(byID);
  auto a = schema::Parse(steps + stage("        - 1\n        - 9\n"));
  ASSERT_TRUE(b && a);
  const auto diff = apply::DiffFlows(*b, *a);
  ASSERT_EQ(diff.changes.size(), 1u);
  ASSERT_EQ(diff.changes[0].fields.size(), 1u);
  EXPECT_EQ(diff.changes[0].fields[0].before, "\"Look Up Record\" (action: lookup_record), \"If\" (if)");
  // The document has three steps, so 9 names none; the reference is kept in the text and described
  // as such.
  EXPECT_EQ(diff.changes[0].fields[0].after, "\"Look Up Record\" (action: lookup_record), (no step numbered 9)");
}

// Documents without identities pair their steps by content when asked: a
// step is found again after an edit, a move or a rename, instead of being
// removed and added.
TEST(FlowDiffTest, PairsStepsWithoutIdentitiesByContent) {
  const apply::DiffOptions byContent{apply::Identities::Ignore, apply::StepMatching::ByIdentityThenContent};
  const std::string tellInThen = R"(        - action: send_notification
          name: Send Notification
)";
  const std::string base = withoutStepIdentities(kHead + kFind + kCheck + kTell + kClose);
  // Guards the test itself: with a uuid left in, steps could pair by identity and matching by
  // content would go untested.
  ASSERT_EQ(base.find("uuid"), std::string::npos) << base;
  struct Case {
    const char* edit;
    std::string after;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"nothing", base, {}},
      {"rename a step",
       testsupport::Replaced(base, "name: Send Notification", "name: Tell the team"),
       {"~ step steps[2] name"}},
      {"change an input",
       testsupport::Replaced(base, "message: hi", "message: hello"),
       {"~ step steps[1].then[0] inputs.message"}},
      {"remove a step", withoutStepIdentities(kHead + kFind + kCheck + kClose), {"- step steps[2]"}},
      {"move a step into an If",
       withoutStepIdentities(kHead + kFind + kCheck) + tellInThen + withoutStepIdentities(kClose),
       {"> step steps[1].then[1] place"}},
      {"reorder two steps", withoutStepIdentities(kHead + kFind + kCheck + kClose + kTell), {"> step steps[3] order"}},
  };
  // The document holds five steps, counting the one nested in the If. The check after this loop
  // pairs by identity alone, so the five come out as removed and again as added, ten lines in all.
  for (const auto& c : cases) EXPECT_EQ(describe(base, c.after, byContent), c.want) << c.edit;
  // The update plan pairs by identity only: without any, each step is new.
  EXPECT_EQ(describe(base, base).size(), 10u);
}

// Identities are only used to pair steps unless they are asked for.
TEST(FlowDiffTest, ComparesIdentitiesWhenAsked) {
  const std::string meta = R"(_metadata:
    updated_on: "2026-03-02 16:45:51"
    steps:
        00000000-0000-4000-8000-000000000001:
            sys_id: 6c0ffee0000000000000000000000065
            type: action
)";
  // meta starts at the left margin, which closes the steps list, so it has to come after the step
  // pieces.
  const std::string base = "sys_id: 3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b\n" + kHead + kFind + meta;
  const std::string after = testsupport::Replaced(
      testsupport::Replaced(
          testsupport::Replaced(base, "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b", "5f87532d401d9bb4d5e7f264668c9336"),
          "2026-03-02 16:45:51", "2026-12-01 08:00:00"),
      "6c0ffee0000000000000000000000065", "6c0ffee0000000000000000000000099");
  const apply::DiffOptions compare{apply::Identities::Compare, apply::StepMatching::ByIdentity};
  // Three values differ, the flow's sys_id, the update time and a step's sys_id, and with the
  // default options none of them shows.
  EXPECT_EQ(describe(base, after), std::vector<std::string>{});
  EXPECT_EQ(describe(base, after, compare),
            (std::vector<std::string>{"~ flow  sys_id",
                                      "~ metadata  steps.00000000-0000-4000-8000-000000000001.sys_id,updated_on"}));
  // A step whose ui id changed is still paired by its id, and the ui id shows.
  const std::string newUUID = testsupport::Replaced(base, "uuid: 00000000-0000-4000-8000-000000000001",
                                                    "uuid: 00000000-0000-4000-8000-0000000000ff");
  // The edit matched the text with "uuid: " before it, so the key of the same step under _metadata
  // is unchanged and the metadata gets no line.
  EXPECT_EQ(describe(base, newUUID, compare), (std::vector<std::string>{"~ step steps[0] uuid"}));
  EXPECT_EQ(describe(kHead + kFind, base, compare), (std::vector<std::string>{"~ flow  sys_id", "+ metadata "}));
}

// A move is a change for the plan, and is named as one in a comparison.
TEST(FlowDiffTest, CountsMovesWithTheChanges) {
  auto b = schema::Parse(kHead + kFind + kCheck + kTell + kClose);
  // Two edits at once: the Log message changes and Send Notification goes behind Update Record.
  // The move counts among the 2 changed and is also given apart as 1 moved.
  auto a =
      schema::Parse(testsupport::Replaced(kHead + kFind + kCheck + kClose + kTell, "message: hi", "message: hello"));
  ASSERT_TRUE(b && a);
  const apply::FlowDiff diff = apply::DiffFlows(*b, *a);
  EXPECT_EQ(apply::DiffSummaryLine(diff), "Plan: 0 to add, 2 to change, 0 to remove.");
  EXPECT_EQ(apply::DiffCountLine(diff), "0 added, 2 changed (1 moved), 0 removed.");
  // Order is told by the sibling that comes before: after the If at steps[1], not after the Log
  // step nested in it.
  EXPECT_NE(apply::DiffText(diff, apply::Colour::Off)
                .find("> step steps[3] \"Send Notification\" (action: send_notification)\n"
                      "    order: \"after \\\"If\\\" (if)\" \xe2\x86\x92 "
                      "\"after \\\"Update Record\\\" (action: update_record)\"\n"),
            std::string::npos)
      << apply::DiffText(diff, apply::Colour::Off);
  const std::string json = apply::DiffJSON(diff);
  EXPECT_NE(json.find("\"change\": \"moved\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"change\": 2,\n    \"move\": 1,"), std::string::npos) << json;
}

}  // namespace
