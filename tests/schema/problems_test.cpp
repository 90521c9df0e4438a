// Problems: the errors of both validation passes, each placed at the record
// it is about.
#include <gtest/gtest.h>

#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/suggest.h"
#include "schema/template.h"
#include "schema/validate.h"

namespace {

schema::FlowDef parse(const std::string& yaml) {
  auto d = schema::Parse(yaml);
  EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().message());
  return d.ok() ? *d : schema::FlowDef{};
}

const char* kBroken =
    "name: Broken\n"                            // 1
    "trigger:\n"                                // 2
    "  type: record_created\n"                  // 3
    "inputs:\n"                                 // 4
    "  - name: 9lives\n"                        // 5
    "stages:\n"                                 // 6
    "  - label: Intake\n"                       // 7
    "    value: intake\n"                       // 8
    "    steps: [0, nowhere]\n"                 // 9
    "steps:\n"                                  // 10
    "  - action: update_recrd\n"                // 11
    "    inputs:\n"                             // 12
    "      record: $later.record\n"             // 13
    "  - if: x\n"                               // 14
    "    then:\n"                               // 15
    "      - try: t\n"                          // 16
    "        do: [{end: e}]\n"                  // 17
    "    else_if:\n"                            // 18
    "      - then: [{end: e}]\n"                // 19
    "  - {id: later, wait: w, action: log}\n";  // 20

TEST(ProblemsTest, SameTextsAndOrderAsTheTwoPasses) {
  for (const std::string& doc : {std::string(kBroken), std::string(""), schema::GenerateTemplate("flow", "F"),
                                 schema::GenerateTemplate("subflow", "S"),
                                 std::string("name: n\ntype: subflow\ntrigger: {type: daily}\nsteps: [{}]\n")}) {
    const schema::FlowDef d = parse(doc);
    std::vector<std::string> want = schema::Validate(d);
    for (auto& e : schema::ValidatePillRefs(d)) want.push_back(e);
    std::vector<std::string> got;
    for (const auto& p : schema::Problems(d)) {
      got.push_back(p.message);
      EXPECT_EQ(p.suggestion, schema::SuggestFix(p.message));
    }
    EXPECT_EQ(got, want) << doc;
  }
}

TEST(ProblemsTest, EachErrorAtItsRecord) {
  struct Want {
    std::string start;  // how the message begins
    int line, column;
  } want[] = {
      {"trigger.table is required", 3, 3},
      {"input[0]: name \"9lives\" must match", 5, 5},
      {"stages[0].steps[0]: step index must be >= 1", 9, 13},
      {"stages[0].steps[1]: step id \"nowhere\"", 9, 16},
      {"steps[0]: unknown action \"update_recrd\"", 11, 5},
      {"steps[1].then[0]: 'try' step requires 'catch' block", 16, 9},
      {"steps[1].else_if[0]: condition is required", 19, 9},
      {"steps[2]: must have exactly one type key, found 2", 20, 5},
      {"pill reference $later (in input \"record\")", 11, 5},
  };
  const auto problems = schema::Problems(parse(kBroken));
  ASSERT_EQ(problems.size(), std::size(want));
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].message.rfind(want[i].start, 0), 0u) << problems[i].message;
    EXPECT_EQ(problems[i].pos.line, want[i].line) << problems[i].message;
    EXPECT_EQ(problems[i].pos.column, want[i].column) << problems[i].message;
  }
}

TEST(ProblemsTest, DocumentWideErrorsAtTheRootAndNoPlaceForAnEmptyDocument) {
  auto problems =
      schema::Problems(parse("# a comment\n\nname: ''\nstatus: live\ntrigger: {type: daily}\nsteps: [{end: e}]\n"));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].message, "name is required");
  EXPECT_EQ(problems[0].pos.line, 3);
  EXPECT_EQ(problems[1].pos.line, 3);
  problems = schema::Problems(parse(""));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].pos.line, 0);
}

}  // namespace
