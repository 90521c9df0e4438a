/*
 * Compares rendered flow YAML with exact expected text at three levels: a whole flow through
 * `render::YAML`, one step through `yStep`, and single values through `yQuote` and
 * `yFieldMultiline`. The model objects are built by hand, so each expected string follows directly
 * from the fields set above it. The last test goes the whole way round instead: it runs the
 * command line against a sample instance, reads the output back with yaml-cpp and compares it byte
 * for byte with a stored golden file.
 */
#include "render/yaml.h"

#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <sstream>

#include "fake_instance.h"
#include "render/example_flow.h"
#include "render/yaml_detail.h"
#include "support/test_support.h"

namespace {

// Starts from the shared example flow and sets just what the view needs on top, so values such as
// the name, table and scope in the expected text come from `ExampleFlow`. A change there shows up
// here as well.
TEST(YamlViewTest, Example) {
  model::Flow f = testsupport::ExampleFlow();
  f.SysID = "fa1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d";
  f.CreatedBy = "admin";
  f.UpdatedBy = "admin";
  f.Description = "Sends a message to the on-call group.\nRuns for every new P1 incident.";
  f.Trigger->Name = "Created";
  f.Trigger->Definition = "Created";
  f.Trigger->Fields[0].Path = "current";
  model::Variable reason;
  reason.Name = "reason";
  reason.Label = "Reason";
  reason.Type = "string";
  reason.TypeLabel = "String";
  reason.DefaultValue = "needs review: P1";
  reason.MaxLength = 80;
  f.Variables.push_back(reason);
  auto lookup = std::make_shared<model::Step>();
  lookup->Order = "1";
  lookup->Name = "Look Up Record";
  lookup->UIID = "b7e4a2c9-5d1f-4e8a-9c3b-2f6d8a1e4c7b";
  model::ActionTypeMeta meta;
  meta.Name = "Look Up Record";
  meta.Category = "ServiceNow Core";
  meta.Access = "public";
  meta.SystemLevel = true;
  lookup->ActionMeta = meta;
  // The initialiser is positional, so a member added to or moved within `StepValue` shifts these
  // arguments. The closing "input" is the category, which the expected output leaves out; the
  // other categories are printed, as `ValueEntries` shows.
  lookup->Values.push_back(model::StepValue{"table", "Table", "incident", "", "table_name", false, false, "", "input"});
  // The output is given the address of this pill, so the pill has to outlive the rendering; static
  // storage ensures that.
  static model::DataPill record;
  record.Type = "reference";
  record.Reference = "incident";
  record.RefDisplay = "Incident";
  lookup->Outputs.push_back(model::StepOutput{"Record", &record});
  auto ifStep = std::make_shared<model::Step>();
  ifStep->Order = "2";
  ifStep->Name = "If";
  ifStep->Kind = model::StepKind::If;
  auto email = std::make_shared<model::Step>();
  email->Order = "3";
  email->Name = "Send Email";
  email->HasErrorHandler = true;
  // The email step is reachable through its parent alone. It is not in `f.Steps`, which is why it
  // appears once, nested under the If step's own `steps` key.
  ifStep->Children.push_back(email);
  f.Steps = {lookup, ifStep};

  std::ostringstream out;
  render::YAML(out, f);
  // Two conventions meet here. Header fields are written even when empty, as `""` or `[]`, while a
  // step leaves out what it lacks, such as `ui_id` on the If step. Text that would read back as a
  // number or boolean is quoted, so order is `"1"`, but the numeric `max_length` is a bare 80.
  EXPECT_EQ(out.str(), R"(---
name: Notify on P1 incident
sys_id: fa1b2c3d4e5f6a7b8c9d0e1f2a3b4c5d
type: flow
status: published
internal_name: notify_on_p1_incident
run_as: system
priority: ""
active: "true"
access: public
scope: global
package: ""
category: ""
api_callable: "false"
sc_callable: "false"
run_with_roles: ""
copied_from: ""
created_by: admin
created_on: ""
updated_by: admin
updated_on: ""
description: |
  Sends a message to the on-call group.
  Runs for every new P1 incident.
trigger:
  type: record_create
  type_label: Created
  name: Created
  definition: Created
  table: incident
  table_display: Incident
  fields:
    - path: current
      label: Incident Record
      type: reference
      reference: incident
      reference_display: Incident
inputs: []
outputs: []
variables:
  - name: reason
    label: Reason
    type: string
    type_label: String
    default_value: "needs review: P1"
    max_length: 80
steps:
  - order: "1"
    name: Look Up Record
    kind: Action
    ui_id: b7e4a2c9-5d1f-4e8a-9c3b-2f6d8a1e4c7b
    action_type:
      name: Look Up Record
      category: ServiceNow Core
      access: public
      system_level: true
    values:
      - name: table
        label: Table
        value: incident
        type: table_name
    outputs:
      - name: Record
        type: reference
        reference: incident
        reference_display: Incident
  - order: "2"
    name: If
    kind: If
    steps:
      - order: "3"
        name: Send Email
        kind: Action
        error_handler: true
)");
}

// Quotes appear where plain text would be read as another type or as syntax: `a: b` needs them,
// `a:b` does not, and `Yes` does while `y` stays plain. Printable UTF-8 passes through unchanged
// even inside quotes. The literal holding `\x9b` is split in two because C++ would otherwise take
// the following `2` as another hex digit.
TEST(YamlQuoteTest, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "\"\""},
      {"1", "\"1\""},
      {"2026-01-12", "\"2026-01-12\""},
      {"Yes", "\"Yes\""},
      {"OFF", "\"OFF\""},
      {"Null", "\"Null\""},
      {"TRUE", "\"TRUE\""},
      {"-.INF", "\"-.INF\""},
      {"y", "y"},
      {"n", "n"},
      {"True or False", "True or False"},
      {"a: b", "\"a: b\""},
      {"a:b", "a:b"},
      {"ends:", "\"ends:\""},
      {"-x", "\"-x\""},
      {" x", "\" x\""},
      {"#x", "\"#x\""},
      {"x ", "x "},
      {"a #b", "\"a #b\""},
      {"a#b", "a#b"},
      {"tab\there", "\"tab\\there\""},
      {"line\nfeed\r", "\"line\\nfeed\\r\""},
      {"@x \"q\" \\", "\"@x \\\"q\\\" \\\\\""},
      {"plain \"q\" \\", "plain \"q\" \\"},
      {"{{pill}}", "\"{{pill}}\""},
      {"[x]", "\"[x]\""},
      {"priority=1^active=true", "priority=1^active=true"},
      // Other control characters are quoted too, so none reaches the terminal raw.
      {"\xc3\xa9t\xc3\xa9\x01", "\"\xc3\xa9t\xc3\xa9\\x01\""},
      {"red \x1b[31m", "\"red \\x1b[31m\""},
      {"csi \xc2\x9b"
       "2J del \x7f",
       "\"csi \\u009b2J del \\x7f\""},
  };
  for (const auto& c : cases) EXPECT_EQ(render::detail::yQuote(c.in), c.want) << c.in;
}

TEST(YamlMultilineTest, Blocks) {
  std::ostringstream a;
  // Indent 1 puts the key two spaces in and the text four. Blank lines get no indentation, the
  // text's own leading spaces are kept after it, and the final newline yields one more empty line.
  render::detail::yFieldMultiline(a, 1, "description", "one\n\n  two\n");
  EXPECT_EQ(a.str(), "  description: |\n    one\n\n      two\n\n");
  std::ostringstream b;
  // Without a line break there is no block, so the tab is escaped in a quoted scalar.
  render::detail::yFieldMultiline(b, 0, "d", "tab\there");
  EXPECT_EQ(b.str(), "d: \"tab\\there\"\n");
  // Tabs may stand in a block; other control characters only quoted and escaped.
  std::ostringstream c;
  render::detail::yFieldMultiline(c, 0, "d", "if (x) {\n\treturn;\n}");
  EXPECT_EQ(c.str(), "d: |\n  if (x) {\n  \treturn;\n  }\n");
  std::ostringstream d;
  // The carriage return and the escape character rule out a block although the text has line
  // breaks, so those become `\n` on a single quoted line.
  render::detail::yFieldMultiline(d, 0, "d", "one\r\ntwo\x1b[2J\n");
  EXPECT_EQ(d.str(), "d: \"one\\r\\ntwo\\x1b[2J\\n\"\n");
}

TEST(YamlViewTest, ValueEntries) {
  auto s = std::make_shared<model::Step>();
  s->Order = "1";
  // Each entry takes a different path. The first splits its JSON into `display` and `raw`; the
  // second drops a label equal to its name; the third, with neither value nor script, is left out
  // whole; the fourth has an empty value but stays because of its script.
  s->Values = {
      model::StepValue{"ref", "", R"({"display_value":"Beth","value":"b1"})", "", "reference", true, false, "",
                       "variable"},
      model::StepValue{"same", "same", "x", "", "", false, false, "", "input"},
      model::StepValue{"skipped", "", "", "", "", false, false, "", "input"},
      model::StepValue{"scr", "Script", "", "", "", false, true, "a\nb", "output"},
  };
  std::ostringstream out;
  render::detail::yStep(out, 0, *s);
  EXPECT_EQ(out.str(), R"(- order: "1"
  name: ""
  kind: Action
  values:
    - name: ref
      label: ""
      category: variable
      value:
        display: Beth
        raw: b1
      type: reference
      mandatory: true
    - name: same
      value: x
    - name: scr
      label: Script
      category: output
      scripted: true
      script: |
        a
        b
)");
}

// Every node of a parsed document, to check it read back.
size_t countNodes(const YAML::Node& n) {
  // The node itself counts as one, and map keys are not counted: `{a: 1, b: [2, 3]}` gives 1 + 1 +
  // 3 = 5.
  size_t count = 1;
  if (n.IsMap()) {
    for (const auto& kv : n) count += countNodes(kv.second);
  } else if (n.IsSequence()) {
    for (const auto& item : n) count += countNodes(item);
  }
  return count;
}

TEST(YamlViewTest, SampleFlowsParseAsYaml) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  for (const char* id : {testsupport::kFlow1, testsupport::kFlow2}) {
    auto r = testsupport::RunCli(
        {"--instance", inst->BaseURL(), "--sys-id", id, "--user", "admin", "--pass", "admin", "--format", "yaml"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    YAML::Node doc;
    ASSERT_NO_THROW(doc = YAML::Load(r.out)) << r.out;
    // A nearly empty document would also parse, so a minimum size is required too.
    EXPECT_GT(countNodes(doc), 20u);
    EXPECT_EQ(doc["sys_id"].as<std::string>(), id);
    EXPECT_TRUE(doc["steps"].IsSequence());
    const std::string golden = std::string(id) == testsupport::kFlow1 ? "flow1.yaml" : "flow2.yaml";
    const std::string path = testsupport::SourcePath("tests/golden/" + golden);
    // With the environment variable set, the golden file is overwritten before it is read, so the
    // comparison below then sees the new output. The temporary stream closes at the end of this
    // statement, which flushes the text in time.
    if (std::getenv("TAVRINE_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << r.out;
    EXPECT_EQ(r.out, testsupport::ReadFile(path));
  }
}

}  // namespace
