// The JSON answer of the editor's check: the command's errors, placed.
#include "editor/check.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "schema/template.h"

namespace {

using nlohmann::json;

// Covers an unfinished document: the problems come in document order, each with its place, and the
// outline is still there.
TEST(CheckDocumentTest, ProblemsWithPlaceAndFix) {
  const json r =
      json::parse(editor::CheckDocument("name: Demo\n"
                                        "trigger: {type: record_created}\n"
                                        "steps:\n"
                                        "  - action: lookup_recrd\n"
                                        "  - if: cond\n"));
  EXPECT_FALSE(r["valid"].get<bool>());
  ASSERT_EQ(r["problems"].size(), 3u);
  EXPECT_EQ(r["problems"][0]["message"], "trigger.table is required for trigger type \"record_created\"");
  EXPECT_EQ(r["problems"][0]["suggestion"], "Add table to trigger (e.g., table: incident) [§2.1]");
  EXPECT_EQ(r["problems"][0]["line"], 2);
  // Places count from 1 and point at the value here: "trigger: " takes nine characters, so its
  // mapping opens in column 10.
  EXPECT_EQ(r["problems"][0]["column"], 10);
  EXPECT_EQ(r["problems"][1]["line"], 4);
  // In "  - action" the step's mapping begins at its first key, in column 5, and not at the dash.
  EXPECT_EQ(r["problems"][1]["column"], 5);
  EXPECT_EQ(r["problems"][2]["message"], "steps[1]: 'if' step requires 'then' block");
  EXPECT_EQ(r["problems"][2]["line"], 5);
  // The outline is drawn whatever the problems.
  ASSERT_EQ(r["outline"]["steps"].size(), 2u);
  EXPECT_EQ(r["outline"]["steps"][1]["kind"], "if");
}

TEST(CheckDocumentTest, UnreadableTextIsOneSyntaxProblemOnItsLine) {
  const json r = json::parse(editor::CheckDocument("name: x\nsteps:\n  - action: a\n   bad: [\n"));
  EXPECT_FALSE(r["valid"].get<bool>());
  ASSERT_EQ(r["problems"].size(), 1u);
  const std::string message = r["problems"][0]["message"];
  // rfind with position 0 is a prefix test. The rest of the message is left open because it is the
  // YAML reader's own wording.
  EXPECT_EQ(message.rfind("YAML syntax: parse YAML: yaml: line ", 0), 0u) << message;
  EXPECT_GT(r["problems"][0]["line"].get<int>(), 1);
  // r is const, and indexing a const json object with a key it lacks is undefined, so absence is
  // asked with contains.
  EXPECT_FALSE(r["problems"][0].contains("suggestion"));
  EXPECT_FALSE(r.contains("outline"));
}

TEST(CheckDocumentTest, TemplatesAreValidAndOutlined) {
  for (const char* kind : {"flow", "subflow"}) {
    const json r = json::parse(editor::CheckDocument(schema::GenerateTemplate(kind, "T")));
    EXPECT_TRUE(r["valid"].get<bool>()) << r.dump();
    EXPECT_EQ(r["type"], kind);
    EXPECT_EQ(r["steps"], 2);
    EXPECT_EQ(r["outline"]["steps"][0]["icon"], "\xf0\x9f\x94\x8d");  // the text view's look-up icon
    // The trigger member is present for both kinds and is null for a subflow.
    EXPECT_EQ(r["outline"]["trigger"].is_null(), std::string(kind) == "subflow");
  }
}

// Covers each kind of nested block once, with a step that has no type key at the end to show that
// it still takes its place in the list.
TEST(CheckDocumentTest, OutlineNestsBlocksAndPlacesStages) {
  const json r = json::parse(
      editor::CheckDocument("name: n\n"
                            "trigger: {type: daily}\n"
                            "stages:\n"
                            "  - {label: One, value: one, steps: [1, last]}\n"
                            "steps:\n"
                            "  - if: a\n"
                            "    then: [{action: log}]\n"
                            "    else_if: [{condition: b, then: [{end: e}]}]\n"
                            "    else: [{wait: w}]\n"
                            "  - parallel: p\n"
                            "    branches: [[{action: log}], [{try: t, do: [{end: e}], catch: [{end: e}]}]]\n"
                            "  - {id: last, for_each: items, do: [{action: My Own Action}]}\n"
                            "  - {comment: no type}\n"));
  const json& steps = r["outline"]["steps"];
  ASSERT_EQ(steps.size(), 4u);
  std::vector<std::string> labels;
  for (const auto& b : steps[0]["blocks"]) labels.push_back(b["label"]);
  EXPECT_EQ(labels, (std::vector<std::string>{"If a", "Else If b", "Else"}));
  ASSERT_EQ(steps[1]["blocks"].size(), 2u);
  // This path goes to the second branch, its first step (the try), and that step's second block.
  EXPECT_EQ(steps[1]["blocks"][1]["steps"][0]["blocks"][1]["label"], "Catch");
  EXPECT_EQ(steps[2]["blocks"][0]["steps"][0]["title"], "My Own Action");
  EXPECT_EQ(steps[3]["kind"], "unknown");
  // A stage may refer to a step by number or by ID, and both come out as numbers counted from 1.
  // Only top-level steps count: "last" is 3 although nested steps come before it in the text.
  EXPECT_EQ(r["outline"]["stages"][0]["steps"], json::array({1, 3}));
}

// A step's kind, mark, title and detail follow its type key; a step with
// several keys is shown as the first type of the table's order.
TEST(CheckDocumentTest, OutlineStepsShowTheirType) {
  // A step's name is the title when there is one, otherwise its type's value or label is used. A
  // subflow given by sys_id without a name shows the plain "Subflow" as title and keeps the ID in
  // the detail. "wait: Wait" has no detail, since it would only repeat the title. In the last case
  // "if" wins although "wait" is written first, and the detail counts the keys instead.
  const struct {
    const char* step;
    const char* kind;
    const char* icon;
    const char* title;
    const char* detail;  // "" when there is none
  } cases[] = {
      {"{action: log}", "action", "📋", "Log", "action: log"},
      {"{name: Tell, subflow: abc}", "subflow", "⧫", "Tell", "subflow: abc"},
      {"{subflow: Notify team}", "subflow", "⧫", "Notify team", "subflow: Notify team"},
      // By sys_id: the step's name names the subflow, as export writes it.
      {"{name: Notify team, subflow: 3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b}", "subflow", "⧫", "Notify team",
       "subflow: Notify team"},
      {"{subflow: 3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b}", "subflow", "⧫", "Subflow",
       "subflow: 3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b"},
      {"{for_each: items}", "for_each", "↻", "For Each", "items"},
      {"{wait: Wait}", "wait", "⏳", "Wait", ""},
      {"{set_flow_variables: s}", "set_flow_variables", "≡", "Set Flow Variables", "s"},
      {"{comment: none}", "unknown", "?", "unknown", ""},
      {"{wait: w, if: c, end: e}", "if", "◇", "If", "3 type keys"},
  };
  for (const auto& c : cases) {
    // Braces keep each step on one line, so it can be spliced into a small document. That document
    // has no trigger and is therefore invalid, which does not stop the outline.
    const json r = json::parse(editor::CheckDocument(std::string("name: n\nsteps:\n  - ") + c.step + "\n"));
    const json& s = r["outline"]["steps"][0];
    EXPECT_EQ(s["kind"], c.kind) << c.step;
    EXPECT_EQ(s["icon"], c.icon) << c.step;
    EXPECT_EQ(s["title"], c.title) << c.step;
    // value gives "" for a missing detail, so a case with "" passes whether the member is absent
    // or empty.
    EXPECT_EQ(s.value("detail", ""), c.detail) << c.step;
  }
}

// A 32-digit hex value is reported in a member of its own, while a subflow given by name has no
// such member, so a reader can tell the two apart by its presence.
TEST(CheckDocumentTest, OutlineKeepsASubflowsSysIDApart) {
  const json r =
      json::parse(editor::CheckDocument("name: n\n"
                                        "steps:\n"
                                        "  - {name: Notify, subflow: 3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b}\n"
                                        "  - {subflow: Notify}\n"));
  EXPECT_EQ(r["outline"]["steps"][0]["subflow_sys_id"], "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b");
  EXPECT_FALSE(r["outline"]["steps"][1].contains("subflow_sys_id"));
}

}  // namespace
