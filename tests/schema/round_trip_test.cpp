// Writing a flow definition and reading it back gives the same document, for
// generated documents full of values that need quoting.
#include <gtest/gtest.h>

#include <random>

#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/template.h"

namespace {

using namespace schema;

// Texts that change or break when written without care: some look like another type, some like
// YAML syntax, and some depend on blanks or line breaks at their ends. The empty string is among
// them, so places that need a non-empty text append a letter to what they draw.
const std::vector<std::string> kTexts = {
    "plain",
    "",
    "true",
    "False",
    "5",
    "-3.5",
    "0x1F",
    "2026-02-25",
    "1:30",
    "y",
    "~",
    "null",
    "a: b",
    "x #y",
    "{{trigger.current}}",
    "$step.output",
    "priority=1^active=true",
    "- item",
    "@at",
    "%p",
    "'quoted'",
    "\"dq\"",
    "two\nlines",
    "ends\n",
    "blank\n\nline",
    "keep\n\n",
    " lead",
    "trail ",
    "tab\there",
    "caf\xc3\xa9",
    " spaced\nblock",
    "\nstarts with break",
    "back\\slash",
    "it's",
    "colon:",
    "#hash",
    "[x]",
    "*alias",
    "bell\a",
    "emoji \xf0\x9f\x94\x8d",
    // Line and paragraph separators and NEL: line breaks to YAML 1.1 readers.
    "line\xe2\x80\xa8sep",
    "para\xe2\x80\xa9",
    "\xc2\x85next",
    "block\nwith\xe2\x80\xa9sep\n",
    "{{x}}\xe2\x80\xa8",
    // Numbers of the YAML 1.2 core schema and YAML 1.1-only forms.
    "02134",
    "0o17",
    "1_000",
    "0b11",
    "99999999999999999999",
    "+5",
    "-0",
    ".NaN",
};

// Builds a random document from one generator, so a seed stands for one document. Adding or
// removing a draw anywhere changes what comes after it for every seed.
struct Gen {
  std::mt19937 rng;
  explicit Gen(unsigned seed) : rng(seed) {}
  size_t pick(size_t n) { return rng() % n; }
  std::string text() { return kTexts[pick(kTexts.size())]; }
  // Empty in at least one of three draws, which leaves many optional fields unset; text() can add
  // an empty string of its own.
  std::string maybe() { return pick(3) == 0 ? "" : text(); }

  // Draws one of five forms, limited to those that read back as they were. Forms that change on
  // the way are covered by ValuesThatCannotTravel.
  InputValue input() {
    InputValue v;
    switch (pick(5)) {
      case 0: v.String = text(); break;
      case 1:
        v.IsComplex = true;
        // The suffix keeps the script from being empty. A complex value with nothing set is
        // written as "" and would come back as a plain one.
        v.Forms.edit().Script = text() + "x";
        break;
      case 2:
        v.IsComplex = true;
        // Display must not be empty either, because a pair with only a value reads back as a field
        // map. Value itself may be empty.
        v.Forms.edit().Display = text() + "d";
        v.Forms.edit().Value = maybe();
        break;
      case 3:
        v.IsComplex = true;
        // Set each time, so the form has content even when the duration is 0 and the other fields
        // are empty.
        v.Forms.edit().DateType = "relative";
        v.Forms.edit().Duration = static_cast<int64_t>(pick(5));
        v.Forms.edit().DurationType = maybe();
        v.Forms.edit().Schedule = maybe();
        break;
      default:
        // A field map reads back with its encoded query in String.
        v.FieldMap = {{"b_2", "x^y"}, {"b_10", text()}};
        // Builds the query the reader is expected to put in String. Fields are joined by ^ with
        // b_10 before b_2, which is byte order and not natural order, and a ^ inside a value
        // becomes \^. With "priority=1^active=true" drawn, the result is
        // b_10=priority=1\^active=true^b_2=x\^y.
        v.String = "b_10=" + [&] {
          std::string s;
          for (char c : v.FieldMap["b_10"]) s += c == '^' ? std::string("\\^") : std::string(1, c);
          return s;
        }() + "^b_2=x\\^y";
    }
    return v;
  }

  // Gives up to two steps, or at most one at depth 0, where no children are added and the
  // recursion ends.
  std::vector<StepDef> steps(int depth) {
    std::vector<StepDef> out(pick(depth > 0 ? 3 : 2));
    for (auto& s : out) {
      s.ID = maybe();
      s.Comment = maybe();
      s.Name = maybe();
      switch (pick(5)) {
        case 0: s.SetType(StepType::Action, text() + "a"); break;
        case 1: s.SetType(StepType::If, text() + "c"); break;
        case 2: s.SetType(StepType::Parallel, "p"); break;
        case 3: s.SetType(StepType::Try, "t"); break;
        default: s.SetType(StepType::ForEach, "f");
      }
      // The index at the end keeps the keys of one step apart and non-empty, even when the same
      // text is drawn twice.
      for (size_t i = 0, n = pick(4); i < n; ++i) s.Inputs[text() + std::to_string(i)] = input();
      if (depth > 0) {
        if (s.Type == StepType::If) {
          s.Then = steps(depth - 1);
          ElseIfDef e;
          e.Condition = text();
          e.Then = steps(depth - 1);
          // The branch is generated in either case and only sometimes kept, so both a present and
          // an absent else_if occur.
          if (pick(2)) s.ElseIfs.push_back(e);
          s.Else = steps(depth - 1);
        } else if (s.Type == StepType::Parallel) {
          s.Branches = {steps(depth - 1), steps(depth - 1)};
        } else {
          // Action steps get do and catch lists as well. Such a document need not be valid, since
          // only writing and reading are tested here.
          s.Do = steps(depth - 1);
          s.Catch = steps(depth - 1);
        }
      }
    }
    return out;
  }

  FlowDef flow() {
    FlowDef d;
    d.Schema = maybe();
    d.SysID = maybe();
    d.Name = text();
    d.Type = maybe();
    d.Description = maybe();
    // Two draws give three states: not set, true and false. All of them must come back as they
    // were.
    if (pick(2)) d.Active = pick(2) == 0;
    if (pick(2)) d.Trigger = TriggerDef{text() + "t", maybe(), maybe(), maybe(), {}};
    for (size_t i = 0, n = pick(3); i < n; ++i) {
      VariableDef v;
      v.Name = text() + "n";
      v.Label = maybe();
      v.Mandatory = pick(2);
      v.Default = maybe();
      v.MaxLength = static_cast<int64_t>(pick(100));
      v.Array = pick(2);
      d.Variables.push_back(v);
    }
    StageDef st;
    st.Label = text();
    st.Value = text();
    // One reference by index and one by id. The suffix keeps the id non-empty; with index 0 and no
    // id the reference would name nothing.
    st.Steps = {StepRef{2, "", {}}, StepRef{0, text() + "s", {}}};
    if (pick(2)) st.AlwaysShow = true;
    d.Stages = {st};
    d.Steps = steps(3);
    if (pick(2)) {
      FlowMeta m;
      m.TriggerSysID = maybe();
      // u_10 and u_2 sort differently by bytes and by number, so an order that changed between two
      // writes would show up in the comparison of the texts.
      m.Steps["u_10"] = StepMeta{"s1", "action", "", "", ""};
      m.Steps["u_2"] = StepMeta{"", "flowLogic", "", "", ""};
      m.Containers["c"] = ContainerMeta{"else", "u", maybe(), maybe(), ""};
      m.Inputs = {{text(), "x"}};
      d.Metadata = m;
    }
    return d;
  }
};

void expectSame(const std::vector<StepDef>& a, const std::vector<StepDef>& b, const std::string& where);

// With equal sizes, finding each key of a in b proves that the key sets are the same. An ASSERT
// here leaves only this function, and the caller carries on.
void expectSameInputs(const std::map<std::string, InputValue>& a, const std::map<std::string, InputValue>& b,
                      const std::string& where) {
  ASSERT_EQ(a.size(), b.size()) << where;
  for (const auto& [k, v] : a) {
    ASSERT_EQ(b.count(k), 1u) << where << " key " << k;
    const InputValue& w = b.at(k);
    EXPECT_EQ(v.String, w.String) << where << " " << k;
    EXPECT_EQ(v.Forms->Script, w.Forms->Script) << where << " " << k;
    EXPECT_EQ(v.Forms->Display, w.Forms->Display) << where << " " << k;
    EXPECT_EQ(v.Forms->Value, w.Forms->Value) << where << " " << k;
    EXPECT_EQ(v.Forms->DateType, w.Forms->DateType) << where << " " << k;
    EXPECT_EQ(v.Forms->Duration, w.Forms->Duration) << where << " " << k;
    EXPECT_EQ(v.Forms->DurationType, w.Forms->DurationType) << where << " " << k;
    EXPECT_EQ(v.Forms->Schedule, w.Forms->Schedule) << where << " " << k;
    EXPECT_EQ(v.FieldMap, w.FieldMap) << where << " " << k;
    // A field map decides the form by itself and reads back with IsComplex false, whatever the
    // flag was before writing.
    EXPECT_EQ(v.IsComplex && v.FieldMap.empty(), w.IsComplex) << where << " " << k;
  }
}

// Compares step by step in order and calls itself for each nested list. The path grows on the way
// down, as in steps/0/then/1, so a message names the step that differs.
void expectSame(const std::vector<StepDef>& a, const std::vector<StepDef>& b, const std::string& where) {
  // Sizes must match first, because the loop indexes both lists by the length of a.
  ASSERT_EQ(a.size(), b.size()) << where;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string w = where + "/" + std::to_string(i);
    EXPECT_EQ(a[i].ID, b[i].ID) << w;
    EXPECT_EQ(a[i].Comment, b[i].Comment) << w;
    EXPECT_EQ(a[i].Name, b[i].Name) << w;
    EXPECT_EQ(a[i].Type, b[i].Type) << w;
    EXPECT_EQ(a[i].TypeText, b[i].TypeText) << w;
    expectSameInputs(a[i].Inputs, b[i].Inputs, w);
    expectSame(a[i].Then, b[i].Then, w + "/then");
    ASSERT_EQ(a[i].ElseIfs.size(), b[i].ElseIfs.size()) << w;
    for (size_t e = 0; e < a[i].ElseIfs.size(); ++e) {
      EXPECT_EQ(a[i].ElseIfs[e].Condition, b[i].ElseIfs[e].Condition) << w;
      expectSame(a[i].ElseIfs[e].Then, b[i].ElseIfs[e].Then, w + "/elseif");
    }
    expectSame(a[i].Else, b[i].Else, w + "/else");
    expectSame(a[i].Do, b[i].Do, w + "/do");
    expectSame(a[i].Catch, b[i].Catch, w + "/catch");
    ASSERT_EQ(a[i].Branches.size(), b[i].Branches.size()) << w;
    for (size_t k = 0; k < a[i].Branches.size(); ++k) expectSame(a[i].Branches[k], b[i].Branches[k], w + "/branch");
  }
}

TEST(RoundTripTest, GeneratedDocuments) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    Gen g(seed);
    const FlowDef d = g.flow();
    const std::string text = Write(d);
    auto back = Parse(text);
    ASSERT_TRUE(back.ok()) << back.error().message() << "\n" << text;
    const FlowDef& r = *back;
    EXPECT_EQ(r.Schema, d.Schema);
    EXPECT_EQ(r.SysID, d.SysID);
    EXPECT_EQ(r.Name, d.Name) << text;
    EXPECT_EQ(r.Type, d.Type);
    EXPECT_EQ(r.Description, d.Description) << text;
    EXPECT_EQ(r.Active, d.Active);
    ASSERT_EQ(r.Trigger.has_value(), d.Trigger.has_value());
    if (d.Trigger) {
      EXPECT_EQ(r.Trigger->Type, d.Trigger->Type);
      EXPECT_EQ(r.Trigger->Conditions, d.Trigger->Conditions);
    }
    ASSERT_EQ(r.Variables.size(), d.Variables.size());
    for (size_t i = 0; i < d.Variables.size(); ++i) {
      EXPECT_EQ(r.Variables[i].Name, d.Variables[i].Name);
      EXPECT_EQ(r.Variables[i].Default, d.Variables[i].Default);
      EXPECT_EQ(r.Variables[i].MaxLength, d.Variables[i].MaxLength);
      EXPECT_EQ(r.Variables[i].Mandatory, d.Variables[i].Mandatory);
      EXPECT_EQ(r.Variables[i].Array, d.Variables[i].Array);
    }
    // Gen::flow makes exactly one stage, with the index reference before the one by id, and the
    // lines below rely on that.
    ASSERT_EQ(r.Stages.size(), 1u);
    EXPECT_EQ(r.Stages[0].Label, d.Stages[0].Label);
    EXPECT_EQ(r.Stages[0].Steps[0].Index, 2);
    EXPECT_EQ(r.Stages[0].Steps[1].ID, d.Stages[0].Steps[1].ID);
    EXPECT_EQ(r.Stages[0].AlwaysShow, d.Stages[0].AlwaysShow);
    expectSame(d.Steps, r.Steps, "steps");
    ASSERT_EQ(r.Metadata.has_value(), d.Metadata.has_value());
    if (d.Metadata) {
      EXPECT_EQ(r.Metadata->TriggerSysID, d.Metadata->TriggerSysID);
      EXPECT_EQ(r.Metadata->Steps.size(), 2u);
      EXPECT_EQ(r.Metadata->Containers.at("c").ConnectedTo, d.Metadata->Containers.at("c").ConnectedTo);
      EXPECT_EQ(r.Metadata->Inputs, d.Metadata->Inputs);
    }
    // Writing what was read gives the same text.
    EXPECT_EQ(Write(r), text);
    // Failures inside the helpers do not end this test, so they are looked up here. The first bad
    // seed is reported with its text, and the remaining seeds are skipped.
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "seed " << seed << "\n" << text;
      return;
    }
  }
}

TEST(RoundTripTest, TemplatesSurviveRewriting) {
  for (const char* kind : {"flow", "subflow"}) {
    const std::string text = GenerateTemplate(kind, "Round \"trip\"");
    auto first = Parse(text);
    ASSERT_TRUE(first.ok());
    const std::string written = Write(*first);
    auto second = Parse(written);
    ASSERT_TRUE(second.ok()) << written;
    // Compared with the written text and not with the template, which need not follow the writer's
    // layout.
    EXPECT_EQ(Write(*second), written);
    EXPECT_EQ(second->Name, "Round \"trip\"");
    expectSame(first->Steps, second->Steps, kind);
    EXPECT_EQ(second->Steps[1].Inputs.at("values").String, first->Steps[1].Inputs.at("values").String);
  }
}

TEST(RoundTripTest, ValuesThatCannotTravel) {
  // A complex input value with no field set is written as "" and reads back plain.
  InputValue empty;
  empty.IsComplex = true;
  StepDef s;
  s.SetType(schema::StepType::Action, "a");
  s.Inputs["x"] = empty;
  FlowDef d;
  d.Name = "n";
  d.Steps = {s};
  // A display pair without a display reads back as a field map of its value.
  InputValue valueOnly;
  valueOnly.IsComplex = true;
  valueOnly.Forms.edit().Value = "v1";
  s.Inputs["y"] = valueOnly;
  // d holds a copy of the step made before y was added, so the step has to be assigned again.
  d.Steps = {s};
  auto back = Parse(Write(d));
  ASSERT_TRUE(back.ok());
  EXPECT_FALSE(back->Steps[0].Inputs.at("x").IsComplex);
  EXPECT_EQ(back->Steps[0].Inputs.at("y").FieldMap.at("value"), "v1");
  // String holds the field map as a query, here with the single field named value.
  EXPECT_EQ(back->Steps[0].Inputs.at("y").String, "value=v1");
}

}  // namespace
