/*
 * Prints small flows built by hand into string streams and compares the result with the expected
 * text, either whole or by fragments. The helpers at the top build a step, a flow with two
 * variables and a short list of steps; tests change these before rendering to reach a certain
 * branch. Text and Tree are run on whole flows, while step, value, icon, wrapping and type helpers
 * are also called directly. The expected strings are exact, including trailing spaces and blank
 * lines, so a change in layout has to be made here too.
 */
#include "render/text.h"

#include <gtest/gtest.h>

#include <sstream>

#include "render/example_flow.h"
#include "render/field_format.h"
#include "render/steps.h"
#include "render/tree.h"
#include "render/type_labels.h"
#include "render/wrap_text.h"

namespace {

using model::StepKind;

// Returns a shared pointer so that callers can still add children, inputs or flags. OrderNum is
// left at its default, because the printed number comes from the order text unless that is empty.
model::StepPtr step(const std::string& order, const std::string& name, StepKind kind = StepKind::Action) {
  auto s = std::make_shared<model::Step>();
  s->Order = order;
  s->Name = name;
  s->Kind = kind;
  return s;
}

// The two variables take different paths: the first prints its reference on a line of its own and
// is marked mandatory and scripted, the second prints a maximum length and a default.
model::Flow exampleFlow() {
  model::Flow f = testsupport::ExampleFlow();
  model::Variable approver;
  approver.Label = "Approver";
  approver.TypeLabel = "Reference";
  approver.Mandatory = true;
  approver.VirtualType = "script";
  approver.Reference = "sys_user";
  approver.RefDisplay = "User";
  model::Variable reason;
  reason.Name = "reason";
  reason.Label = "Reason";
  reason.TypeLabel = "String";
  reason.MaxLength = 80;
  reason.DefaultValue = "needs review";
  f.Variables = {approver, reason};
  return f;
}

std::vector<model::StepPtr> exampleSteps() {
  auto lookup = step("1", "Look Up Record");
  lookup->Comment = "find the caller's open incident";
  model::ActionTypeMeta meta;
  meta.SystemLevel = true;
  meta.Access = "public";
  meta.Category = "ServiceNow Core";
  lookup->ActionMeta = meta;
  model::StepInput table;
  table.Label = "Table";
  table.Type = "table_name";
  table.Mandatory = true;
  table.Value = "incident";
  // Has no value on purpose: the input is then listed by label and type, without " = ".
  model::StepInput conditions;
  conditions.Label = "Conditions";
  conditions.Type = "conditions";
  lookup->Inputs = {table, conditions};
  // The pills the outputs show live as long as the steps.
  static model::DataPill record;
  // These assignments run on every call and put the same content back. The lists below are
  // replaced and not appended to, so a second call, as in the tree test, still leaves two choices
  // and not four.
  record.Type = "reference";
  record.Reference = "incident";
  record.RefDisplay = "Incident";
  static model::DataPill status;
  status.Type = "choice";
  status.Choices = {model::Choice{"New", "1", 0, "", false, false, false, "", {}},
                    model::Choice{"In Progress", "2", 0, "", false, false, false, "", {}}};
  // Only the part of the id before the first dash shows up in the expected report, as
  // 9d3c61ab(state).
  status.UsedBy = {{"9d3c61ab-0000-4000-8000-000000000000", {"state"}}};
  lookup->Outputs = {model::StepOutput{"Record", &record}, model::StepOutput{"Status", &status}};
  lookup->HasErrorHandler = true;
  auto ifStep = step("2", "If", StepKind::If);
  // The child carries on the numbering with 3; its depth is shown by indentation, not by its
  // number.
  ifStep->Children.push_back(step("3", "Send Email"));
  return {lookup, ifStep};
}

// Stops after the rule below STEPS, so that a test can append what it expects there. Unset header
// fields appear as (none), but the creation and update lines, the description and the outputs are
// absent altogether when the flow has none.
const char* const kTextExample = R"(════════════════════════════════════════════════════════════════
FLOW: Notify on P1 incident
════════════════════════════════════════════════════════════════
Type:          Flow (Triggered)
Status:        published
Run As:        system
Priority:      (none)
Active:        true
Access:        public
Scope:         global
Package:       (none)
Internal Name: notify_on_p1_incident
Category:      (none)
API Callable:  no
SC Callable:   no
Cloned From:   (none)
Run With Roles: (none)

────────────────────────────────────────────────────────────────
TRIGGER: Created (record_create)
────────────────────────────────────────────────────────────────
  Table: incident (Incident)
  Available Fields:
    - Incident Record (Reference) → Incident [incident]

────────────────────────────────────────────────────────────────
INPUTS: (none - triggered flow)
────────────────────────────────────────────────────────────────

────────────────────────────────────────────────────────────────
FLOW VARIABLES:
────────────────────────────────────────────────────────────────
  1. Approver (Reference, mandatory) [scripted]
     → User [sys_user]
  2. Reason (String, max: 80)
     Default: "needs review"

────────────────────────────────────────────────────────────────
STEPS:
────────────────────────────────────────────────────────────────
)";

TEST(TextReportTest, HeaderExample) {
  std::ostringstream out;
  render::Text(out, exampleFlow(), render::Options{});
  EXPECT_EQ(out.str(), std::string(kTextExample) + "  (no steps)\n");
}

TEST(TextReportTest, StepsExample) {
  std::ostringstream out;
  // The positions are ShowInputs, ShowValues and Color, so inputs are listed and the output has no
  // escapes.
  render::Options opts{true, false, false};
  // Two calls print three steps, since renderStep goes down into the children itself and indents
  // them by two more spaces.
  for (const auto& s : exampleSteps()) render::renderStep(out, *s, "  ", 0, opts);
  EXPECT_EQ(out.str(), R"(  🔍 1. [Look Up Record] find the caller's open incident
        Action type: (system, public)
        Category: ServiceNow Core
        Inputs:
          - Table (Table Name) *required = incident
          - Conditions (Conditions)
        Outputs:
          - Record (Reference → Incident [incident])
          - Status (Choice)
            Values: New/1, In Progress/2
            Data flow: consumed by 9d3c61ab(state)
        ⚠ Error handler: enabled
  ◇ 2. [If]
    ✉ 3. [Send Email]
)");
}

TEST(TreeTest, Example) {
  model::Flow f = exampleFlow();
  f.Steps = exampleSteps();
  f.Steps[0]->Inputs.clear();
  f.Steps[0]->HasErrorHandler = false;
  // Moves the error handler from the first step to the nested one, so its note must appear behind
  // two vertical bars instead of one.
  f.Steps[1]->Children[0]->HasErrorHandler = true;
  // A step named End prints its own line, and the closing END line still follows it. That closing
  // line takes the └── corner, which is why the last step also has ├──.
  f.Steps.push_back(step("4", "End", StepKind::End));
  std::ostringstream out;
  render::Tree(out, f, render::Options{});
  EXPECT_EQ(out.str(), R"(FLOW DIAGRAM:
┌─ ⚡ TRIGGER: Created [incident]
│
├── 🔍 1. [Look Up Record] find the caller's open incident
│     Outputs: Record, Status
├── ◇ 2. [If]
│   ├── ✉ 3. [Send Email]
│   │     ⚠ error handler
├── ⏹ 4. [End]
└── ⏹ END
)");
  // With the input switch, inputs with a value and typed inputs without one.
  f.Steps = exampleSteps();
  // The steps were built anew just above because the first part of the test had emptied the inputs
  // of the old ones.
  std::ostringstream withInputs;
  render::Tree(withInputs, f, render::Options{.ShowInputs = true});
  EXPECT_NE(withInputs.str().find("│     Table = incident\n│     Conditions (Conditions)\n│     Outputs:"),
            std::string::npos)
      << withInputs.str();
}

// One flow is changed in stages, so each part depends on what the earlier ones set.
TEST(TreeTest, HeadsAndEmptyFlows) {
  model::Flow f;
  f.Type = "subflow";
  f.Name = "Sub";
  std::ostringstream a;
  render::Tree(a, f, render::Options{});
  EXPECT_EQ(a.str(), "FLOW DIAGRAM:\n┌─ ⧫ SUBFLOW: Sub\n│\n└── ⏹ END\n");
  model::Variable in1, in2;
  in1.Label = "One";
  in2.Name = "two";  // no label: an empty item, no fallback to the name
  f.Inputs = {in1, in2};
  std::ostringstream b;
  render::Tree(b, f, render::Options{});
  EXPECT_EQ(b.str(), "FLOW DIAGRAM:\n┌─ ⧫ SUBFLOW: Sub\n│  Inputs: One, \n│\n└── ⏹ END\n");
  // As a flow without a trigger it has no head at all: the diagram goes straight to the steps, and
  // the inputs set above are no longer listed.
  f.Type = "flow";
  auto outer = step("1", "If", StepKind::If);
  // Both the outer and the middle step have order 1, which shows that numbers are taken from the
  // step and not counted. Each level adds one more "│   " in front.
  auto mid = step("1", "For Each", StepKind::ForEach);
  mid->Children.push_back(step("2", "Log"));
  outer->Children.push_back(mid);
  f.Steps = {outer};
  std::ostringstream c;
  render::Tree(c, f, render::Options{});
  EXPECT_EQ(c.str(),
            "FLOW DIAGRAM:\n├── ◇ 1. [If]\n│   ├── ↻ 1. [For Each]\n│   │   ├── 📋 2. [Log]\n└── "
            "⏹ "
            "END\n");
}

TEST(TextReportTest, SectionsAndNotes) {
  model::Flow f;
  f.Type = "subflow";
  f.Name = "S";
  // Dates are cut to their first ten characters, giving 2026-01-12. The shorter "2026" below must
  // come out whole, and with no user set the line ends in "by " with its space.
  f.CreatedOn = "2026-01-12 09:14:03";
  f.UpdatedOn = "2026";
  // The first line holds nothing but spaces and becomes an empty, indented line; the second loses
  // its leading space.
  f.Description = "  \n word";
  model::Variable out;
  out.Name = "o";
  out.TypeLabel = "String";
  out.InternalLink = "form";
  out.Dependent = "d";
  // This attribute must not turn into a data flow note in the text view; the search for "Data
  // flow" further down checks that.
  out.Attributes = {{"_data_flow", "x"}};
  f.Outputs = {out};
  std::ostringstream s;
  render::Text(s, f, render::Options{});
  const std::string text = s.str();
  EXPECT_NE(text.find("SUBFLOW: S\n"), std::string::npos);
  EXPECT_NE(text.find("Type:          Subflow (Reusable)\n"), std::string::npos);
  EXPECT_NE(text.find("Created:       2026-01-12 by \nUpdated:       2026 by \n"), std::string::npos);
  EXPECT_NE(text.find("DESCRIPTION:\n  \n  word\n"), std::string::npos);
  EXPECT_NE(text.find("TRIGGER: (none - subflow)\n"), std::string::npos);
  EXPECT_NE(text.find("INPUTS: (none)\n"), std::string::npos);
  EXPECT_NE(text.find("OUTPUTS:\n────────────────────────────────────────────────────────────────\n  1. o (String)\n"
                      "     Depends on: d\n     Form: form\n\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("Data flow"), std::string::npos);
  EXPECT_EQ(text.find("FLOW VARIABLES"), std::string::npos);
}

TEST(ColorTest, EscapesOnlyWithColorOn) {
  model::Flow f = exampleFlow();
  f.Steps = exampleSteps();
  auto v = model::StepValue{"x", "X", "‹Step 1: Rec› and more", "", "", false, false, "", "output"};
  f.Steps[0]->Values = {v};
  // Both settings matter, because the values contain a pill, which has a colour of its own once
  // colour is on.
  for (const bool values : {false, true}) {
    std::ostringstream plain;
    render::Text(plain, f, render::Options{.ShowInputs = true, .ShowValues = values});
    render::Tree(plain, f, render::Options{.ShowInputs = true, .ShowValues = values});
    EXPECT_EQ(plain.str().find('\x1b'), std::string::npos);
  }
  std::ostringstream colored;
  render::Options opts{false, true, true};
  render::renderStepValues(colored, f.Steps[0]->Values, "", opts);
  // The pill and the text after it are coloured separately, and each colour is reset before the
  // next starts. The label X is printed, not the name x.
  EXPECT_EQ(colored.str(),
            "\x1b[36mValues:\x1b[0m\n  \x1b[2m[out] \x1b[0mX = \x1b[35m‹Step 1: Rec›\x1b[0m\x1b[92m and more\x1b[0m\n");
  // An opening ‹ without its closing mark is not a pill, so the whole text gets the plain value
  // colour.
  EXPECT_EQ(opts.colorValueWithPills("a ‹b"), "\x1b[92ma ‹b\x1b[0m");
  // Bold and colour are two sequences closed by a single reset.
  EXPECT_EQ(opts.colorSection("X"), "\x1b[1m\x1b[96mX\x1b[0m");
  EXPECT_EQ(opts.colorStepOrder("1."), "\x1b[1m\x1b[37m1.\x1b[0m");
}

TEST(StepValuesTest, ScriptsAndSkips) {
  std::vector<model::StepValue> values(4);
  values[0].Name = "s";
  values[0].ScriptActive = true;
  values[0].Script = "  one\n\nthree\n";  // three lines and a final line feed: a fourth, empty piece
  values[1].Name = "empty";               // skipped
  values[2].Name = "d";
  values[2].DisplayValue = "shown";
  values[2].Category = "dynamic";
  values[3].Name = "blank";
  values[3].ScriptActive = true;  // no script, no value: nothing
  std::ostringstream out;
  render::renderStepValues(out, values, "", render::Options{});
  // Blank pieces count towards the limit but are not printed: of "one", "", "three" and the final
  // "", two lines appear and then "..." for the rest. Leading spaces are dropped, and the third
  // value shows its display text because its plain value is empty.
  EXPECT_EQ(out.str(), "Values:\n  s = [script]\n    one\n    three\n    ...\n  [dyn] d = shown\n");
}

TEST(IconTest, RulesInOrder) {
  // Several names would fit more than one rule, so the order decides: "Update Record and Send
  // Email" gets the update icon, not the mail one. End and Exit Loop must match the whole name, as
  // the longer "End Process" and "Exit Loop Now" fall back to the dot.
  struct Case {
    const char* name;
    const char* icon;
  } cases[] = {
      {"", "●"},
      {"Update Record and Send Email", "✎"},
      {"End", "⏹"},
      {"End Process", "●"},
      {"Exit Loop", "↩"},
      {"Exit Loop Now", "●"},
      {"Wait for condition", "⏳"},
      {"Look Up Record", "🔍"},
      {"Create Incident Task", "●"},
      {"Insert Row", "✚"},
      {"Call REST endpoint", "⇄"},
      {"Log", "📋"},
      {"Get Flow Outputs", "≡"},
      {"Try Again", "⚠"},
  };
  for (const auto& c : cases) EXPECT_EQ(render::actionIcon(c.name), c.icon) << c.name;
  auto wait = step("5", "Pause here", StepKind::Wait);
  // The icon follows from the kind here, as nothing in the name "Pause here" speaks of waiting.
  EXPECT_EQ(render::stepIcon(wait->Kind, wait->Name), "⏳");
  EXPECT_EQ(render::stepKindTag(*wait), "Pause here");
  auto noOrder = step("", "X");
  // With an empty order text the number falls back to OrderNum.
  noOrder->OrderNum = 7;
  EXPECT_EQ(render::stepNumber(*noOrder), "7");
}

TEST(HelpersTest, WrapAndTypes) {
  // Runs of spaces shrink to one, while empty lines and lines of spaces both remain as empty
  // strings, so paragraphs stay apart.
  EXPECT_EQ(render::wrapText("a  b\n\n   \nc", 60), (std::vector<std::string>{"a b", "", "", "c"}));
  const std::string longWord(61, 'x');
  // A word of 61 characters exceeds the width of 60 and is not split; it gets a line to itself.
  EXPECT_EQ(render::wrapText("short " + longWord + " end", 60), (std::vector<std::string>{"short", longWord, "end"}));
  // 28 + 1 + 31 is exactly 60 and still fits; adding " c" would make 62, so it wraps.
  EXPECT_EQ(render::wrapText(std::string(28, 'a') + " " + std::string(31, 'b') + " c", 60),
            (std::vector<std::string>{std::string(28, 'a') + " " + std::string(31, 'b'), "c"}));
  EXPECT_EQ(render::typeDisplay("reference", ""), "Reference");
  EXPECT_EQ(render::typeDisplay("custom", ""), "custom");
  // The first type has no label of its own, so the second one is used: "string" gives "String",
  // and the unlabelled "other" in the next line is shown as it is.
  EXPECT_EQ(render::typeDisplay("custom", "string"), "String");
  EXPECT_EQ(render::typeDisplay("custom", "other"), "other");
  EXPECT_EQ(render::typeLabel("guid"), "guid");
  std::ostringstream out;
  // The name and its colon fill all 15 columns kept for labels, yet one space must still separate
  // them from the value.
  render::printFieldC(out, "Run With Roles", "x", render::Options{});
  EXPECT_EQ(out.str(), "Run With Roles: x\n");
}

}  // namespace
