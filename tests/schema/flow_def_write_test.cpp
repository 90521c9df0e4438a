/*
 * Pins the exact text that flow definitions are written as, and the rules for quoting and ordering
 * beneath that text. Whole documents go through Write, single strings through ChooseStringStyle
 * and the quoting functions, and small maps through EmitYaml. Expected documents are compared as
 * complete strings, so a changed indent, quote or key order fails a test just as a lost value
 * does. The last tests cover NaturalLess alone, first on chosen pairs and then on random keys.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "schema/flow_def.h"
#include "schema/natural_order.h"
#include "schema/yaml_emitter.h"
#include "schema/yaml_scalar.h"

namespace {

using schema::FlowDef;
using schema::InputValue;
using schema::StepDef;

// Sets only String and leaves IsComplex at its default, which is the form written as a bare scalar
// next to its key.
InputValue plain(const std::string& s) {
  InputValue v;
  v.String = s;
  return v;
}

TEST(WriteTest, LayoutExample) {
  FlowDef d;
  d.Schema = "nebula";
  d.Name = "Notify on priority change";
  d.Type = "flow";
  // The empty fourth string leaves no line in the expected trigger: an unset text is left out, not
  // written as "".
  d.Trigger = schema::TriggerDef{"record_updated", "incident", "priority=1", "", {}};
  StepDef log;
  log.SetType(schema::StepType::Action, "log");
  log.Name = "Log";
  log.Inputs["message"] = plain("Priority raised");
  StepDef ifStep;
  ifStep.SetType(schema::StepType::If, "Priority is 1");
  ifStep.Name = "If";
  // The list takes a copy of log, so the step has to be complete here; a later change to log would
  // not reach the document.
  ifStep.Then = {log};
  StepDef update;
  update.SetType(schema::StepType::Action, "update_record");
  update.Name = "Update Record";
  // table is set before record, yet record comes first in the expected text: inputs come out in
  // key order, not in the order they were set.
  update.Inputs["table"] = plain("incident");
  update.Inputs["record"] = plain("{{trigger.current}}");
  d.Steps = {ifStep, update};
  // Nested content starts at the next multiple of four columns. Keys at column 0 have children at
  // 4, the step keys at 6 have theirs at 8, and those at 10 have theirs at 12. Keys after a dash
  // line up with the first key behind it, two columns in.
  EXPECT_EQ(schema::Write(d), R"(schema: nebula
name: Notify on priority change
type: flow
trigger:
    type: record_updated
    table: incident
    conditions: priority=1
steps:
    - if: Priority is 1
      name: If
      then:
        - action: log
          name: Log
          inputs:
            message: Priority raised
    - action: update_record
      name: Update Record
      inputs:
        record: '{{trigger.current}}'
        table: incident
)");
}

// Shows which empty lists are written and which are left out. Top-level steps, an empty branch and
// the then of an else_if appear as [], while the if step's own empty Then gives no line.
TEST(WriteTest, EmptyStepsAndNestedLists) {
  FlowDef d;
  d.Name = "x";
  EXPECT_EQ(schema::Write(d), "name: x\nsteps: []\n");
  StepDef a, b, par;
  a.SetType(schema::StepType::Action, "log");
  b.SetType(schema::StepType::Action, "log");
  b.Name = "B";
  par.SetType(schema::StepType::Parallel, "p");
  // The second branch holds no steps but is still written as [], so the number of branches and
  // their positions stay visible in the text.
  par.Branches = {{a, b}, {}};
  schema::ElseIfDef e;
  e.Condition = "c";
  StepDef ifs;
  ifs.SetType(schema::StepType::If, "x");
  ifs.ElseIfs = {e};
  d.Steps = {par, ifs};
  // The first Write above had no active line because the field was not set. An explicit false is
  // written, which keeps "not set" and "off" apart.
  d.Active = false;
  schema::StageDef st;
  st.Label = "S";
  st.Value = "s";
  // A reference is either an index or an id. The third has the id "3", which is written in quotes
  // to tell it from the index 3 of the first, written bare.
  st.Steps = {schema::StepRef{3, "", {}}, schema::StepRef{0, "intro", {}}, schema::StepRef{0, "3", {}}};
  st.AlwaysShow = true;
  d.Stages = {st};
  EXPECT_EQ(schema::Write(d), R"(name: x
active: false
stages:
    - label: S
      value: s
      steps:
        - 3
        - intro
        - "3"
      always_show: true
steps:
    - parallel: p
      branches:
        - - action: log
          - action: log
            name: B
        - []
    - if: x
      else_if:
        - condition: c
          then: []
)");
}

// One input for each form a value can take. The inputs are listed as s, p, d, f, e and expected as
// d, e, f, p, s.
TEST(WriteTest, InputValueForms) {
  StepDef s;
  s.SetType(schema::StepType::Action, "a");
  InputValue script;
  script.IsComplex = true;
  script.Forms.edit().Script = "return 1;";
  InputValue pair;
  pair.IsComplex = true;
  pair.Forms.edit().Display = "Beth";
  InputValue date;
  date.IsComplex = true;
  date.Forms.edit().DateType = "relative";
  // A number in the model, so it is written bare. The "6" and "true" of the field map below are
  // strings and get quotes, or a YAML reader would take them for a number and a boolean.
  date.Forms.edit().Duration = 3;
  date.Forms.edit().DurationType = "days";
  InputValue fields;
  fields.FieldMap = {{"state", "6"}, {"active", "true"}};
  fields.IsComplex = true;  // a field map wins whatever this says
  // Marked complex but with no form filled in, so there is nothing to nest and it is written as
  // "".
  InputValue empty;
  empty.IsComplex = true;
  s.Inputs = {{"s", script}, {"p", pair}, {"d", date}, {"f", fields}, {"e", empty}};
  FlowDef d;
  d.Name = "flow";
  d.Steps = {s};
  EXPECT_EQ(schema::Write(d), R"(name: flow
steps:
    - action: a
      inputs:
        d:
            date_type: relative
            duration: 3
            duration_type: days
        e: ""
        f:
            active: "true"
            state: "6"
        p:
            display: Beth
        s:
            script: return 1;
)");
}

// Plain is used where the text reads back as the same string. Single quotes cover text that would
// be taken for YAML syntax, such as a leading * or a ": " inside. Double quotes cover text that
// would be read as another type, is empty or needs an escape. Text with line breaks becomes a
// literal block unless a space stands next to a break or it holds a special separator.
TEST(ScalarStyleTest, Table) {
  using S = schema::ScalarStyle;
  // Neighbouring rows mark the borders of a rule: "- x" is a list item but "-x" is plain, and
  // 2026-02-30 is plain because no such day exists. The row with NEL is split into two literals
  // because the hex escape would otherwise take in the following b as another digit.
  struct Case {
    std::string in;
    S want;
  } cases[] = {
      {"$find_incident.record", S::Plain},
      {"priority=1^active=true", S::Plain},
      {"{{trigger.current}}", S::SingleQuoted},
      {"*star", S::SingleQuoted},
      {"&x", S::SingleQuoted},
      {"!x", S::SingleQuoted},
      {"|x", S::SingleQuoted},
      {">x", S::SingleQuoted},
      {"'x", S::SingleQuoted},
      {"\"x", S::SingleQuoted},
      {"[x", S::SingleQuoted},
      {" lead", S::SingleQuoted},
      {"trail ", S::SingleQuoted},
      {"a: b", S::SingleQuoted},
      {"a #b", S::SingleQuoted},
      {"- x", S::SingleQuoted},
      {"-x", S::Plain},
      {"a:b", S::Plain},
      {"true", S::DoubleQuoted},
      {"null", S::DoubleQuoted},
      {"~", S::DoubleQuoted},
      {"yes", S::DoubleQuoted},
      {"Off", S::DoubleQuoted},
      {"y", S::DoubleQuoted},
      {"5", S::DoubleQuoted},
      {"-5.5e3", S::DoubleQuoted},
      {"0x1F", S::DoubleQuoted},
      {"1_000", S::DoubleQuoted},
      {".5", S::DoubleQuoted},
      {".inf", S::DoubleQuoted},
      {"2026-02-25", S::DoubleQuoted},
      {"2026-2-5", S::DoubleQuoted},
      {"2026-02-30", S::Plain},
      {"1:30", S::DoubleQuoted},
      {"", S::DoubleQuoted},
      {"tab\there", S::DoubleQuoted},
      {"bell\a", S::DoubleQuoted},
      {"two\nlines", S::Literal},
      {"trailing \nspace", S::DoubleQuoted},
      {"ends with space\n ", S::DoubleQuoted},
      {"caf\xc3\xa9 \xf0\x9f\x94\x8d", S::Plain},
      {"a\xc2\x85"
       "b",
       S::DoubleQuoted},
      {"line\xe2\x80\xa8sep", S::DoubleQuoted},
      {"{{x}}\xe2\x80\xa9", S::DoubleQuoted},
      {"block\nwith\xe2\x80\xa9sep\n", S::DoubleQuoted},
      {"0o17", S::DoubleQuoted},
      {"0xffffffffffffffffffff", S::DoubleQuoted},
  };
  for (const auto& c : cases) EXPECT_EQ(schema::ChooseStringStyle(c.in), c.want) << c.in;
  // Tab and NEL have short escapes, \t and \N, the control byte 1 becomes \x01, and the quote and
  // the backslash each get a backslash in front.
  EXPECT_EQ(schema::DoubleQuoted("a\tb\x01\"\\\xc2\x85"), "\"a\\tb\\x01\\\"\\\\\\N\"");
  // Inside single quotes YAML has one escape only, the doubled quote. That is why text with
  // control characters needs the double-quoted style.
  EXPECT_EQ(schema::SingleQuoted("it's"), "'it''s'");
}

TEST(ScalarStyleTest, LiteralBlocks) {
  auto write = [](const std::string& text) {
    schema::YNode m = schema::YNode::Map();
    m.Add("k", schema::YNode::Str(text));
    return schema::EmitYaml(m);
  };
  // The sign after the bar tells how the text ends: "-" for no final line break, no sign for
  // exactly one, "+" for more than one. Without it a reader would add a break to "a\nb" or drop
  // one from "a\n\n".
  EXPECT_EQ(write("a\nb"), "k: |-\n    a\n    b\n");
  EXPECT_EQ(write("a\nb\n"), "k: |\n    a\n    b\n");
  EXPECT_EQ(write("a\n\n"), "k: |+\n    a\n\n");
  // A reader takes the block's indent from its first line. That line starts with a space here, so
  // five columns would be assumed and the space lost; the digit 4 states the indent. A leading
  // blank line gets the digit too.
  EXPECT_EQ(write(" a\nb"), "k: |4-\n     a\n    b\n");
  EXPECT_EQ(write("\na"), "k: |4-\n\n    a\n");
  EXPECT_EQ(write("a\n\nb"), "k: |-\n    a\n\n    b\n");
}

// The value has a line break and would be a literal block, but the paragraph separator can only be
// kept as an escape. The whole text therefore moves into double quotes, its line break becomes \n,
// and the same holds for a separator in a key.
TEST(ScalarStyleTest, SeparatorsAreEscapedInKeysAndValues) {
  schema::YNode m = schema::YNode::Map();
  m.Add("k\xe2\x80\xa8", schema::YNode::Str("a\nb\xe2\x80\xa9"));
  m.Add("m", schema::YNode::Str("\xc2\x85"));
  EXPECT_EQ(schema::EmitYaml(m), "\"k\\L\": \"a\\nb\\P\"\nm: \"\\N\"\n");
}

TEST(NaturalOrderTest, Order) {
  std::vector<std::string> keys{"log_10", "table", "log_2", "conditions", "a", "ab", "a1", "a01", "x9", "x10", "B"};
  // Sorting exercises the comparison as a whole: log_2 goes before log_10 by number, and "B"
  // before "a" because capitals come before small letters.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return schema::NaturalLess(a, b); });
  EXPECT_EQ(keys, (std::vector<std::string>{"B", "a", "a1", "a01", "ab", "conditions", "log_2", "log_10", "table", "x9",
                                            "x10"}));
}

TEST(NaturalOrderTest, Cases) {
  // big ends in thirty nines and bigger in 1 with thirty zeros, so their numbers differ by one and
  // are far beyond 64 bits. The rows with 18446744073709551615 and ...616 cross the 64-bit limit
  // itself.
  const std::string big = "v" + std::string(30, '9'), bigger = "v1" + std::string(30, '0');
  struct Case {
    std::string less, more;
  } cases[] = {
      {"log_2", "log_10"},
      {"a1x", "a10"},  // after a digit a letter comes before a further digit
      {"a1x", "a1_"},  // and before other characters
      {"a_", "a1"},    // elsewhere other characters come first,
      {"a1", "ab"},    // then digits, then letters
      {"a", "a_"},     // a prefix first
      {"a1", "a01"},   // equal numbers: fewer leading zeros first
      {"a01", "a2"},
      {"a0", "a00"},
      {big, bigger},  // runs of any length, no overflow
      {"v18446744073709551615", "v18446744073709551616"},
      {"v18446744073709551616", "v" + std::string(40, '1')},
      {"x\xd9\xa2", "x\xd9\xa3"},  // other scripts' digits by value
      {"x9", "x1\xd9\xa0"},        // ARABIC-INDIC 1 0 is ten
      {"\xff", "\xfe\xff"},        // invalid bytes: still ordered
      {"\xfe", "\xff"},
  };
  for (const auto& c : cases) {
    // Both directions are checked, since a comparison that said yes both ways, or no both ways,
    // would pass one of the two checks.
    EXPECT_TRUE(schema::NaturalLess(c.less, c.more)) << c.less << " < " << c.more;
    EXPECT_FALSE(schema::NaturalLess(c.more, c.less)) << c.less << " < " << c.more;
  }
}

// The order must be a strict total order on any text, or sorting is undefined
// and written documents unstable: checked on random keys with long digit runs,
// zeros, letters, other characters and non-ASCII text.
TEST(NaturalOrderTest, StrictTotalOrderOnRandomKeys) {
  // Pieces are joined freely, so digit runs merge across them: "1" and "0" make the same key as
  // "10", and "0" before "1" gives 01, equal in number to 1 but not in text.
  const std::vector<std::string> pieces = {
      "0", "00", "1", "9", "10", "007",      std::string(25, '9'), "12345678901234567890", "a",
      "b", "Z",  "_", ".", " ",  "\xc3\xa9", "\xd9\xa3",           "\xe2\x80\xa8",         "\xff",
      "x"};
  std::mt19937 rng(7);
  auto key = [&] {
    std::string k;
    // The length is drawn once, from 0 to 5 pieces, so the empty key occurs as well.
    for (size_t n = rng() % 6; n > 0; --n) k += pieces[rng() % pieces.size()];
    return k;
  };
  std::vector<std::string> keys;
  for (int i = 0; i < 400; ++i) keys.push_back(key());
  auto less = [](const std::string& a, const std::string& b) { return schema::NaturalLess(a, b); };
  for (const auto& a : keys) {
    EXPECT_FALSE(less(a, a)) << a;
    for (const auto& b : keys) {
      const bool ab = less(a, b), ba = less(b, a);
      // Different draws can produce the same text. Equal keys have no order between them, and the
      // check above has already covered a key against itself.
      if (a == b) continue;
      ASSERT_TRUE(ab != ba) << "[" << a << "] [" << b << "]";  // exactly one holds: asymmetric and total
    }
  }
  // Transitivity: a sorted sequence is ordered pairwise, not only neighbour by neighbour.
  std::sort(keys.begin(), keys.end(), less);
  for (size_t i = 0; i < keys.size(); ++i) {
    for (size_t j = i + 1; j < keys.size(); ++j) {
      if (keys[i] == keys[j]) continue;
      ASSERT_TRUE(less(keys[i], keys[j])) << "[" << keys[i] << "] [" << keys[j] << "]";
    }
  }
  // Fresh triples add keys that took no part in the sort. Only those that happen to form a chain a
  // < b < c say anything about transitivity; the rest are passed over.
  for (int n = 0; n < 20000; ++n) {
    const std::string a = key(), b = key(), c = key();
    if (less(a, b) && less(b, c)) {
      ASSERT_TRUE(less(a, c)) << "[" << a << "] [" << b << "] [" << c << "]";
    }
  }
}

}  // namespace
