// What the server knows about a place in a document: completion, hover,
// definitions, references, renames, the outline and quick fixes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lsp/code_actions.h"
#include "lsp/completion.h"
#include "lsp/hover.h"
#include "lsp/navigation.h"
#include "lsp/symbols.h"
#include "lsp/yaml_lines.h"
#include "schema/flow_def_reader.h"

namespace {

using lsp::Position;
using lsp::PositionEncoding;
using nlohmann::json;

const char* const kFlow =
    "name: Notify\n"                                            // 0
    "trigger:\n"                                                // 1
    "  type: record_created\n"                                  // 2
    "  table: incident\n"                                       // 3
    "inputs:\n"                                                 // 4
    "  - name: reason\n"                                        // 5
    "    type: string\n"                                        // 6
    "variables:\n"                                              // 7
    "  - name: counter\n"                                       // 8
    "    type: integer\n"                                       // 9
    "stages:\n"                                                 // 10
    "  - label: Find\n"                                         // 11
    "    steps: [find_user]\n"                                  // 12
    "steps:\n"                                                  // 13
    "  - action: lookup_record\n"                               // 14
    "    id: find_user\n"                                       // 15
    "    inputs:\n"                                             // 16
    "      table: sys_user\n"                                   // 17
    "  - if: priority=1\n"                                      // 18
    "    then:\n"                                               // 19
    "      - action: log\n"                                     // 20
    "        inputs:\n"                                         // 21
    "          message: \"$find_user.record $input.reason\"\n"  // 22
    "          \n"                                              // 23
    "  - action: log\n"                                         // 24
    "    inputs: {message: $variable.counter}\n";               // 25

// A text with the line index built from it, as the lsp calls take them together. Members are
// initialised in the order they are declared, so doc has to stay above lines.
struct Doc {
  lsp::TextDocument doc;
  lsp::YamlLines lines;
  explicit Doc(std::string text) : doc(std::move(text), 1), lines(doc) {}
};

// The labels of a completion list in the order given. The list must be an object with "items",
// because reading a missing key from a const json is undefined.
std::vector<std::string> labels(const json& list) {
  std::vector<std::string> out;
  for (const auto& item : list["items"]) out.push_back(item["label"]);
  return out;
}

bool has(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

TEST(YamlLinesTest, PathsOfPlaces) {
  const Doc d(kFlow);
  const auto keys = [&](size_t line, int column) {
    std::string out;
    for (const auto& step : d.lines.PathAt(line, column)) out += step.item ? "[-]" : "/" + step.key;
    return out;
  };
  EXPECT_EQ(keys(0, 0), "");
  EXPECT_EQ(keys(3, 2), "/trigger");
  EXPECT_EQ(keys(6, 4), "/inputs[-]");
  EXPECT_EQ(keys(15, 4), "/steps[-]");
  EXPECT_EQ(keys(17, 6), "/steps[-]/inputs");
  EXPECT_EQ(keys(22, 10), "/steps[-]/then[-]/inputs");
  // A line of blanks has no key to go by, so the column decides: at column 10 it belongs beside
  // message on the line above.
  EXPECT_EQ(keys(23, 10), "/steps[-]/then[-]/inputs");
  EXPECT_EQ(d.lines.BlockEnd(18), 22u);  // blank lines at its end are not its own
  // A list under its key's own column.
  const Doc flat("steps:\n- action: log\n  inputs:\n    message: hi\n");
  EXPECT_EQ(d.lines.PathAt(0, 0).size(), 0u);
  // In flat the dash stands in the same column as steps, and the item must still count as its
  // child: the path is the key steps and one list item.
  EXPECT_EQ(flat.lines.PathAt(2, 2).size(), 2u);
  EXPECT_EQ(flat.lines.PathAt(3, 4).back().key, "inputs");
}

TEST(CompletionTest, OffersWhatFitsThePlace) {
  // Each text is cut off where the cursor stands, as in the middle of typing. Every label in
  // offered must come back and none in notOffered may; further labels are ignored, so the language
  // can grow without touching the table.
  struct Case {
    std::string text;
    Position pos;
    std::vector<std::string> offered, notOffered;
  };
  const std::string flow = kFlow;
  const std::vector<Case> cases{
      {"na", {0, 2}, {"name", "trigger", "steps", "variables"}, {"action"}},
      {"trigger:\n  ty", {1, 4}, {"type", "table", "conditions"}, {"name"}},
      {"trigger:\n  type: ", {1, 8}, {"record_created", "daily", "inbound_email"}, {"email"}},
      {"steps:\n  - ", {1, 4}, {"action", "if", "for_each", "id", "inputs"}, {"trigger"}},
      {"steps:\n  - action: ", {1, 12}, {"lookup_record", "log", "send_email"}, {}},
      {"steps:\n  - action: log\n    inputs:\n      ", {3, 6}, {"message", "log_message", "level"}, {"to"}},
      {"variables:\n  - name: x\n    type: ", {2, 10}, {"string", "integer", "glide_date_time"}, {}},
      {"type: ", {0, 6}, {"flow", "subflow"}, {}},
      {"priority: ", {0, 10}, {"HIGH", "MEDIUM"}, {}},
      {"steps:\n  - if: ", {1, 8}, {"=", "STARTSWITH", "ISEMPTY"}, {}},
      // Pills: the trigger, inputs, variables and steps declared up to here.
      {flow + "      x: $", {26, 10}, {"trigger", "input", "variable", "find_user"}, {}},
      {flow.substr(0, flow.find("  - if:")) + "  - action: log\n    inputs:\n      m: $input.",
       {20, 16},
       {"reason"},
       {"counter"}},
      {flow + "      x: $variable.c", {26, 20}, {"counter"}, {"reason"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const Doc d(c.text);
    // The empty last argument means no names from an instance, so whatever is offered comes from
    // the language or the document.
    const auto got = labels(lsp::Complete(d.doc, d.lines, c.pos, PositionEncoding::Utf16, {}));
    for (const auto& want : c.offered) EXPECT_TRUE(has(got, want)) << want;
    for (const auto& not_ : c.notOffered) EXPECT_FALSE(has(got, not_)) << not_;
  }
}

TEST(CompletionTest, StepsDeclaredFurtherDownAreNotInScope) {
  const Doc d("steps:\n  - action: log\n    inputs: {m: $}\n  - action: log\n    id: later\n");
  const auto got = labels(lsp::Complete(d.doc, d.lines, Position{2, 17}, PositionEncoding::Utf16, {}));
  EXPECT_FALSE(has(got, "later"));
  // Shows that the list was filled at all; an empty one would pass the check above too.
  EXPECT_TRUE(has(got, "trigger"));
}

TEST(CompletionTest, InstanceNamesJoinTheLanguagesOwn) {
  const Doc d("steps:\n  - action: ");
  lsp::InstanceNames instance;
  // An action known to the instance alone, with capitals and spaces unlike the built-in aliases.
  instance.actions = {"Post Slack Message"};
  const auto got = labels(lsp::Complete(d.doc, d.lines, Position{1, 12}, PositionEncoding::Utf16, instance));
  EXPECT_TRUE(has(got, "Post Slack Message"));
  EXPECT_TRUE(has(got, "log"));
  // Tables where a table is named: the trigger's and a step input's.
  instance.tables = {"x_acme_ticket"};
  const Doc t("trigger:\n  table: \nsteps:\n  - action: lookup_record\n    inputs:\n      table: \n");
  EXPECT_TRUE(
      has(labels(lsp::Complete(t.doc, t.lines, Position{1, 9}, PositionEncoding::Utf16, instance)), "x_acme_ticket"));
  EXPECT_TRUE(
      has(labels(lsp::Complete(t.doc, t.lines, Position{5, 13}, PositionEncoding::Utf16, instance)), "x_acme_ticket"));
  // The same instance asked at an action's value: tables must not leak into places that name
  // something else.
  EXPECT_FALSE(
      has(labels(lsp::Complete(d.doc, d.lines, Position{1, 12}, PositionEncoding::Utf16, instance)), "x_acme_ticket"));
}

// The hover's text, or an empty string where the server answers null. A search in the empty string
// finds nothing, so a missing hover fails the NE checks instead of throwing.
std::string hoverText(const Doc& d, Position pos) {
  const json h = lsp::HoverAt(d.doc, d.lines, pos, PositionEncoding::Utf16);
  return h.is_null() ? "" : h["contents"]["value"].get<std::string>();
}

TEST(HoverTest, KeysActionsInputsAndPills) {
  const Doc d(kFlow);
  // The columns in this test fall inside a word and not at its start, so the lookup has to find
  // the word around the cursor.
  EXPECT_NE(hoverText(d, {1, 2}).find("## 2 Trigger"), std::string::npos);
  EXPECT_NE(hoverText(d, {14, 5}).find("5.3 Actions"), std::string::npos);      // the key "action"
  EXPECT_NE(hoverText(d, {14, 15}).find("Look Up Record"), std::string::npos);  // its value
  const std::string log = hoverText(d, {20, 18});
  EXPECT_NE(log.find("`message` is stored as `log_message`"), std::string::npos) << log;
  EXPECT_NE(hoverText(d, {17, 7}).find("Input `table` of **Look Up Record**, stored under that name"),
            std::string::npos);
  const std::string pill = hoverText(d, {22, 22});
  EXPECT_NE(pill.find("the output `record` of the step `find_user`"), std::string::npos) << pill;
  EXPECT_NE(pill.find("line 16"), std::string::npos) << pill;
  EXPECT_NE(hoverText(d, {22, 40}).find("the flow input `reason`, string"), std::string::npos);
  EXPECT_NE(hoverText(d, {2, 10}).find("a record is created"), std::string::npos);
  EXPECT_EQ(hoverText(d, {23, 3}), "");
}

TEST(NavigationTest, DefinitionReferencesAndRename) {
  const Doc d(kFlow);
  const std::string uri = "file:///f.yaml";
  // Column 20 is the $ itself, so the pill's first character already counts as part of it.
  const json def = lsp::DefinitionAt(uri, d.doc, d.lines, Position{22, 20}, PositionEncoding::Utf16);
  ASSERT_FALSE(def.is_null());
  // The target is the value find_user after "    id: ", column 8, and not the start of the step.
  EXPECT_EQ(def["range"]["start"], (json{{"line", 15}, {"character", 8}}));
  EXPECT_EQ(lsp::DefinitionAt(uri, d.doc, d.lines, Position{22, 40}, PositionEncoding::Utf16)["range"]["start"]["line"],
            5);
  // Column 26 lies in $variable.counter inside a flow mapping, so pills are found there as well as
  // in block style.
  EXPECT_EQ(lsp::DefinitionAt(uri, d.doc, d.lines, Position{25, 26}, PositionEncoding::Utf16)["range"]["start"]["line"],
            8);
  // The key name refers to nothing, and the answer is null instead of an empty location.
  EXPECT_TRUE(lsp::DefinitionAt(uri, d.doc, d.lines, Position{0, 2}, PositionEncoding::Utf16).is_null());

  // The id, the pill and the stage that lists it.
  const json refs = lsp::ReferencesAt(uri, d.doc, d.lines, Position{15, 10}, PositionEncoding::Utf16, true);
  ASSERT_EQ(refs.size(), 3u) << refs.dump();
  EXPECT_EQ(lsp::ReferencesAt(uri, d.doc, d.lines, Position{15, 10}, PositionEncoding::Utf16, false).size(), 2u);

  std::string error;
  // Asked from the pill and not from the id, so a rename must first find the declaration and then
  // every use.
  const json edit = lsp::RenameAt(uri, d.doc, d.lines, Position{22, 20}, PositionEncoding::Utf16, "lookup", error);
  ASSERT_TRUE(error.empty()) << error;
  lsp::TextDocument renamed(kFlow, 1);
  // A copy, because the sort below reorders the edits and edit is const.
  auto edits = edit["changes"][uri];
  ASSERT_EQ(edits.size(), 3u);
  // Applied from the last to the first, as a client does.
  std::sort(edits.begin(), edits.end(), [](const json& a, const json& b) {
    // Pairs compare by line and then by character, and the greater one goes first.
    return std::make_pair(a["range"]["start"]["line"].get<int>(), a["range"]["start"]["character"].get<int>()) >
           std::make_pair(b["range"]["start"]["line"].get<int>(), b["range"]["start"]["character"].get<int>());
  });
  // All ranges count in the text before the rename. Going from the end backwards, an edit moves
  // only text that has already been dealt with, so the ranges still to come stay right.
  for (const auto& e : edits) {
    // The three edits are one change to the document, hence the same version 2 for each.
    ASSERT_TRUE(renamed.Apply(lsp::Range{{e["range"]["start"]["line"], e["range"]["start"]["character"]},
                                         {e["range"]["end"]["line"], e["range"]["end"]["character"]}},
                              e["newText"].get<std::string>(), 2, PositionEncoding::Utf16));
  }
  EXPECT_EQ(renamed.Line(12), "    steps: [lookup]");
  EXPECT_EQ(renamed.Line(15), "    id: lookup");
  EXPECT_EQ(renamed.Line(22), "          message: \"$lookup.record $input.reason\"");
  // The renamed flow must still parse as a definition.
  const auto def2 = schema::Parse(renamed.Text());
  ASSERT_TRUE(def2.ok());

  // A capital, a leading digit, a name already taken (here the step's own) and an empty name. Each
  // is refused with null and a reason.
  for (const std::string bad : {"Lookup", "9x", "find_user", ""}) {
    // Without this the reason left by the previous name would satisfy the check for the next one.
    error.clear();
    EXPECT_TRUE(lsp::RenameAt(uri, d.doc, d.lines, Position{15, 10}, PositionEncoding::Utf16, bad, error).is_null());
    EXPECT_FALSE(error.empty()) << bad;
  }
  // An input: its declaration and its pill.
  const json input = lsp::RenameAt(uri, d.doc, d.lines, Position{5, 12}, PositionEncoding::Utf16, "why", error = "");
  EXPECT_EQ(input["changes"][uri].size(), 2u);
}

TEST(SymbolsTest, TheOutlineWithBlocks) {
  const Doc d(kFlow);
  const auto def = schema::Parse(kFlow);
  ASSERT_TRUE(def.ok());
  const json symbols = lsp::DocumentSymbols(*def, d.doc, d.lines, PositionEncoding::Utf16);
  std::vector<std::string> names;
  for (const auto& s : symbols) names.push_back(s["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"Trigger: record_created", "reason", "counter", "Find", "Look Up Record",
                                             "If", "Log"}));
  const json& ifStep = symbols[5];
  EXPECT_EQ(ifStep["range"]["start"]["line"], 18);
  EXPECT_EQ(ifStep["range"]["end"]["line"], 22);
  ASSERT_EQ(ifStep["children"].size(), 1u);
  // The branch comes between the step and its contents: If holds "If priority=1", and that holds
  // Log.
  EXPECT_EQ(ifStep["children"][0]["name"], "If priority=1");
  EXPECT_EQ(ifStep["children"][0]["children"][0]["name"], "Log");
  EXPECT_EQ(symbols[4]["detail"], "find_user · action: lookup_record");
}

// The diagnostics are written out as a client would send them back, with range, source and message
// but no data, so the names to put in can only come from the message. The third suggests nothing
// and must yield no action, which leaves two of three.
TEST(CodeActionsTest, SuggestedNamesReplaceTheMisspeltWord) {
  const std::string text = "steps:\n  - action: lookup_recrd\n    inptus: {}\n";
  const lsp::TextDocument doc(text, 1);
  const json diagnostics = json::array(
      {{{"range", {{"start", {{"line", 1}, {"character", 4}}}, {"end", {{"line", 1}, {"character", 24}}}}},
        {"source", "tavrine"},
        {"message", "steps[0]: unknown action \"lookup_recrd\"; did you mean \"lookup_record\"? Known aliases: ..."}},
       {{"range", {{"start", {{"line", 2}, {"character", 4}}}, {"end", {{"line", 2}, {"character", 14}}}}},
        {"source", "tavrine"},
        {"message", "unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?"}},
       {{"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 1}}}}},
        {"source", "tavrine"},
        {"message", "steps[0]: 'if' step requires 'then' block"}}});
  const json actions = lsp::CodeActions("file:///x.yaml", doc, diagnostics, PositionEncoding::Utf16);
  ASSERT_EQ(actions.size(), 2u);
  const json& edit = actions[0]["edit"]["changes"]["file:///x.yaml"][0];
  EXPECT_EQ(edit["newText"], "lookup_record");
  // The diagnostic covers columns 4 to 24, the whole "action: lookup_recrd". The edit must be
  // narrowed to the quoted word, 12 to 24, or it would overwrite the key too.
  EXPECT_EQ(edit["range"]["start"], (json{{"line", 1}, {"character", 12}}));
  EXPECT_EQ(edit["range"]["end"], (json{{"line", 1}, {"character", 24}}));
  EXPECT_EQ(actions[1]["edit"]["changes"]["file:///x.yaml"][0]["newText"], "inputs");
}

}  // namespace
