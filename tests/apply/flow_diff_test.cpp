#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apply/diff_view.h"
#include "apply/flow_diff.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"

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
const std::string kFind = R"(    - id: find
      uuid: 00000000-0000-4000-8000-000000000001
      action: lookup_record
      name: Look Up Record
      inputs:
        table: incident
)";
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

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

// Each change as "<mark> <part> <path> <fields, comma-separated>".
std::vector<std::string> describe(const std::string& before, const std::string& after) {
  auto b = schema::Parse(before);
  auto a = schema::Parse(after);
  EXPECT_TRUE(b) << b.error().message();
  EXPECT_TRUE(a) << a.error().message();
  std::vector<std::string> out;
  if (!a || !b) return out;
  for (const auto& c : apply::DiffFlows(*b, *a).changes) {
    std::string line = c.kind == apply::ChangeKind::Added ? "+" : c.kind == apply::ChangeKind::Removed ? "-" : "~";
    line += " " + c.part + " " + c.path;
    if (c.kind == apply::ChangeKind::Changed) {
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
  const std::string added = R"(    - action: log
      name: Log
      inputs:
        message: done
)";
  const Case cases[] = {
      {"nothing", base, {}},
      {"rename a step", replaced(base, "name: Send Notification", "name: Tell the team"), {"~ step steps[2] name"}},
      {"change an input", replaced(base, "message: hi", "message: hello"), {"~ step steps[1].then[0] inputs.message"}},
      {"add a step", base + added, {"+ step steps[4]"}},
      {"remove a step", kHead + kFind + kCheck + kClose, {"- step steps[2]"}},
      {"move a step into an If", moved, {"~ step steps[1].then[1] place"}},
      {"reorder two steps",
       kHead + kFind + kCheck + kClose + kTell,
       {"~ step steps[2] order", "~ step steps[3] order"}},
      {"change the trigger table",
       replaced(base, "    table: incident\nsteps", "    table: problem\nsteps"),
       {"~ trigger  table"}},
      {"a combined edit",
       replaced(kHead + kFind + kCheck + kClose + added, "message: hi", "message: hello"),
       {"- step steps[2]", "~ step steps[1].then[0] inputs.message", "+ step steps[3]"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe(base, c.after), c.want) << c.edit;
  }
}

// What does not change meaning shows nothing: key order, quoting, comments.
TEST(FlowDiffTest, IgnoresLayout) {
  const std::string base = kHead + kFind;
  const std::string relaid =
      "# a comment\n" + replaced(replaced(base, "name: Base", "name: \"Base\""),
                                 "      action: lookup_record\n      name: Look Up Record\n",
                                 "      name: 'Look Up Record'  # shown\n      action: lookup_record\n");
  EXPECT_EQ(describe(base, relaid), std::vector<std::string>{});
}

TEST(FlowDiffTest, ShowsFieldsOldToNewAndLongTextsAsLines) {
  auto b = schema::Parse(kHead + kFind +
                         replaced(kCheck, "message: hi", "message: |-\n              one\n              two"));
  auto a = schema::Parse(kHead + kFind +
                         replaced(kCheck, "message: hi", "message: |-\n              one\n              three"));
  ASSERT_TRUE(b && a);
  auto changed = schema::Parse(replaced(kHead + kFind, "        table: incident\n", "        table: problem\n"));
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

}  // namespace
