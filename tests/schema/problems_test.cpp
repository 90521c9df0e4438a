// Problems: the errors of both validation passes, each placed at the record
// it is about.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/problem_kind.h"
#include "schema/suggest.h"
#include "schema/template.h"
#include "schema/validate.h"

namespace {

// A failed parse is recorded as a test failure and answered with an empty definition, so the
// caller can go on without touching a value that isn't there.
schema::FlowDef parse(const std::string& yaml) {
  auto d = schema::Parse(yaml);
  EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error().message());
  return d.ok() ? *d : schema::FlowDef{};
}

// The numbers on the right are the lines that the expected positions refer to, counted from 1.
// Adding or removing a line shifts the positions after it.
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

// Problems has to give the messages of Validate followed by those of ValidatePillRefs, in that
// order. The documents range from an empty one through both templates to one with many mistakes,
// so short and empty lists of errors are compared too.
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
      // The suggestion carried by a problem must be the one that SuggestFix derives from the
      // message alone.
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
      {"pill reference $later (in input \"record\")", 13, 7},  // at the input's key
  };
  const auto problems = schema::Problems(parse(kBroken));
  // The counts must agree before the loop, which uses one index for both lists; an extra problem
  // would otherwise read past the end of want.
  ASSERT_EQ(problems.size(), std::size(want));
  for (size_t i = 0; i < problems.size(); ++i) {
    // rfind with start position 0 can match only at the beginning, so this tests a prefix without
    // searching the rest of the message.
    EXPECT_EQ(problems[i].message.rfind(want[i].start, 0), 0u) << problems[i].message;
    EXPECT_EQ(problems[i].pos.line, want[i].line) << problems[i].message;
    EXPECT_EQ(problems[i].pos.column, want[i].column) << problems[i].message;
  }
}

// A problem with a key's value stands at that key; a missing key's at the
// record it is missing from.
TEST(ProblemsTest, EachErrorAtItsKey) {
  const char* doc =
      "# the header\n"              // 1
      "name: ''\n"                  // 2
      "schema: '9'\n"               // 3
      "sys_id: ABC\n"               // 4
      "type: flowx\n"               // 5
      "  # a comment\n"             // 6
      "status: live\n"              // 7
      "run_as: root\n"              // 8
      "access: all\n"               // 9
      "priority:   low\n"           // 10
      "trigger:\n"                  // 11
      "  type: daily\n"             // 12
      "inputs:\n"                   // 13
      "  - label: L\n"              // 14
      "    name: ok\n"              // 15
      "    type: strng\n"           // 16
      "stages:\n"                   // 17
      "  - label: A\n"              // 18
      "    value: a\n"              // 19
      "  - {label: B, value: a}\n"  // 20
      "steps: []\n";                // 21
  struct Want {
    std::string start;
    int line, column;
  } want[] = {
      {"unknown schema version", 3, 1},
      {"sys_id must be", 4, 1},
      {"name is required", 2, 1},
      {"type must be", 5, 1},  // and nothing about the trigger: one mistake, one error
      {"status must be", 7, 1},
      {"run_as must be", 8, 1},
      {"access must be", 9, 1},
      {"priority must be", 10, 1},
      {"input[0]: unknown type \"strng\"", 16, 5},
      {"stages[1]: duplicate value", 20, 16},
      {"steps list is required", 21, 1},
  };
  const auto problems = schema::Problems(parse(doc));
  ASSERT_EQ(problems.size(), std::size(want));
  for (size_t i = 0; i < problems.size(); ++i) {
    EXPECT_EQ(problems[i].message.rfind(want[i].start, 0), 0u) << problems[i].message;
    EXPECT_EQ(problems[i].pos.line, want[i].line) << problems[i].message;
    EXPECT_EQ(problems[i].pos.column, want[i].column) << problems[i].message;
  }
  // Within the trigger and a step's inputs too.
  const auto trigger = schema::Problems(
      parse("name: n\ntrigger:\n  table: t\n  type: Daily\nsteps:\n  - if: x\n    then: [{end: e}]\n    inputs:\n"
            "      operator: has\n"));
  ASSERT_EQ(trigger.size(), 2u);
  EXPECT_EQ(trigger[0].pos.line, 4);
  EXPECT_EQ(trigger[0].pos.column, 3);
  EXPECT_EQ(trigger[1].pos.line, 9);  // the operator's key, not the step
  EXPECT_EQ(trigger[1].pos.column, 7);
}

TEST(ProblemsTest, MissingKeysAtTheirRecordAndNoPlaceForAnEmptyDocument) {
  auto problems = schema::Problems(parse("# a comment\n\ntype: flow\nsteps: [{end: e}]\n"));
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[0].message, "name is required");
  EXPECT_EQ(problems[0].pos.line, 3);
  EXPECT_EQ(problems[1].pos.line, 3);
  problems = schema::Problems(parse(""));
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].pos.line, 0);
}

// The code of each problem, for one broken document per kind: the kind is
// decided where the problem is found, never from the message's wording.
TEST(ProblemsTest, EachKindHasItsCode) {
  // A valid name and trigger to build on, so that each case reports just the mistakes added to it.
  const std::string ok = "name: n\ntrigger: {type: daily}\n";
  // 51 lists, one inside the other: the innermost is too deep.
  std::string deep = ok + "steps:\n", indent = "  ";
  // Each round writes one for_each step and moves the indent four columns in for the list under
  // its do. The end step after the loop fills the last list, as an empty do would be reported as a
  // problem of its own.
  for (int i = 0; i < 51; ++i, indent += "    ") deep += indent + "- for_each: f\n" + indent + "  do:\n";
  deep += indent + "- end: e\n";
  // Codes are listed in the order the problems are reported, which need not be numerical: the
  // stages case gives TV405 before TV404. A code reported twice, or one too many, fails as well.
  const struct {
    std::string doc;
    std::vector<std::string> codes;
  } cases[] = {
      {"", {"TV103", "TV201", "TV501"}},
      {"schema: '2'\nsys_id: ABC\n" + ok + "steps: [{end: e}]\n", {"TV101", "TV102"}},
      {"name: n\ntype: x\nstatus: s\nrun_as: r\naccess: a\npriority: low\ntrigger: {type: daily}\nsteps: [{end: e}]\n",
       {"TV104", "TV105", "TV106", "TV107", "TV108"}},
      {"name: n\ntype: subflow\ntrigger: {type: daily}\nsteps: [{end: e}]\n", {"TV202"}},
      {"name: n\ntrigger: {table: t}\nsteps: [{end: e}]\n", {"TV203"}},
      {"name: n\ntrigger: {type: Daily}\nsteps: [{end: e}]\n", {"TV204"}},
      {"name: n\ntrigger: {type: record_created}\nsteps: [{end: e}]\n", {"TV205"}},
      {ok + "inputs: [{label: l}, {name: 9x}, {name: a}, {name: a, type: strng}]\nsteps: [{end: e}]\n",
       {"TV301", "TV302", "TV303", "TV304"}},
      {ok + "stages: [{value: v}, {label: l, value: v, steps: [0, nowhere]}, {label: m}]\nsteps: [{end: e}]\n",
       {"TV401", "TV402", "TV405", "TV404", "TV403"}},
      {ok + "steps: [{id: a, end: e}, {}, {action: log, if: x}, {id: a, action: lookup_recrd}]\n",
       {"TV502", "TV503", "TV504", "TV505"}},
      {ok + "steps: [{if: x, inputs: {operator: contains}, else_if: [{inputs: {}}]}]\n",
       {"TV506", "TV509", "TV507", "TV508"}},
      {ok + "steps: [{for_each: f}, {do_until: d}, {parallel: p}, {parallel: q, branches: [[]]}]\n",
       {"TV510", "TV511", "TV512", "TV513"}},
      {ok + "steps: [{try: t}, {set_flow_variables: s}, {assign_outputs: a}]\n", {"TV514", "TV515", "TV516", "TV517"}},
      {deep, {"TV518"}},
      {ok + "steps: [{action: log, inputs: {message: $later.x}}, {id: later, end: e}]\n", {"TV601"}},
  };
  // Gathers the codes over all cases, so that the loop after them can find a kind that no document
  // here provokes. A new kind needs a case in the table or a place among the exceptions.
  std::set<std::string> seen;
  for (const auto& c : cases) {
    std::vector<std::string> codes;
    for (const auto& p : schema::Problems(parse(c.doc))) {
      codes.emplace_back(schema::InfoOf(p.kind).code);
      seen.insert(codes.back());
    }
    EXPECT_EQ(codes, c.codes) << c.doc;
  }
  // Every kind a check of a document finds is in the table above; the two
  // left (an unreadable file, an unknown key) are the reader's.
  for (const auto& k : schema::ProblemKinds()) {
    if (k.kind == schema::ProblemKind::YamlSyntax || k.kind == schema::ProblemKind::UnknownKey) continue;
    EXPECT_TRUE(seen.count(std::string(k.code))) << k.code << " has no case";
  }
}

TEST(ProblemsTest, CodesAndNamesAreUniqueAndWellFormed) {
  std::set<std::string_view> codes, names;
  const std::regex form("TV[0-6][0-9][0-9]");
  for (const auto& k : schema::ProblemKinds()) {
    EXPECT_TRUE(std::regex_match(std::string(k.code), form)) << k.code;
    // insert returns false in second when the value is already there, which is how a repeated code
    // or name shows up.
    EXPECT_TRUE(codes.insert(k.code).second) << k.code;
    EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_FALSE(k.title.empty() || k.help.empty()) << k.code;
    // Compares addresses, not contents: InfoOf must return the very entry of the ProblemKinds
    // table, so a kind that leads to another kind's entry fails here.
    EXPECT_EQ(&schema::InfoOf(k.kind), &k);
  }
}

}  // namespace
