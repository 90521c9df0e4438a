// Text from the instance that holds control characters must reach the
// terminal only as visible escapes, in every readable view.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "render/text.h"
#include "render/tree.h"
#include "render/yaml.h"

namespace {

using model::StepKind;

// An OSC title sequence, an SGR colour, BEL, CSI as a C1 code point, DEL,
// carriage return, tab and a line feed.
const std::string kHostile =
    "A\x1b]0;owned\x07"
    "B\x1b[31mC\xc2\x9b"
    "D\x7f"
    "E\rF\tG\nH";

// Puts the same text into the string fields listed here, so one rendering tests many print paths
// at once. Fields not set here, such as the descriptions, keep their defaults, and tests that need
// them set them afterwards. The result always holds two top-level steps, with the action first;
// the YAML test relies on that position.
model::Flow flowWith(const std::string& t, bool subflow) {
  model::Flow f;
  for (std::string* s :
       {&f.Name, &f.Status, &f.RunAs, &f.InternalName, &f.Access, &f.Scope, &f.Package, &f.Priority, &f.CreatedBy,
        &f.CreatedOn, &f.UpdatedBy, &f.UpdatedOn, &f.CopiedFrom, &f.Category, &f.RunWithRoles}) {
    *s = t;
  }
  f.Type = subflow ? "subflow" : "flow";
  // The trigger exists for a flow alone, so the views draw a different head for the two kinds; the
  // first test therefore runs both.
  if (!subflow) {
    model::Trigger tr;
    for (std::string* s :
         {&tr.Type, &tr.TypeLabel, &tr.Name, &tr.Definition, &tr.Comment, &tr.Table, &tr.TableDisplay}) {
      *s = t;
    }
    model::TriggerField field;
    for (std::string* s : {&field.Path, &field.Label, &field.Type, &field.BaseType, &field.Reference, &field.RefDisplay,
                           &field.ParentTable, &field.ColumnName, &field.CatalogLabel}) {
      *s = t;
    }
    tr.Fields = {field};
    f.Trigger = tr;
  }
  model::Variable v;
  for (std::string* s : {&v.Name, &v.Label, &v.Type, &v.TypeLabel, &v.Reference, &v.RefDisplay, &v.DefaultValue,
                         &v.DependentOn, &v.Help, &v.Hint, &v.Comments, &v.VirtualType, &v.InternalLink}) {
    *s = t;
  }
  v.Attributes["_data_flow"] = t;
  f.Inputs = {v};
  f.Outputs = {v};
  f.Variables = {v};
  f.Stages = {model::FlowStage{t, t, t, 1, {1}, true}};

  auto action = std::make_shared<model::Step>();
  for (std::string* s : {&action->Order, &action->Name, &action->Comment, &action->UIID}) *s = t;
  model::ActionTypeMeta meta;
  meta.Name = meta.Category = meta.Access = t;
  action->ActionMeta = meta;
  model::StepValue plain;
  plain.Name = plain.Label = plain.Value = plain.Type = plain.Category = t;
  model::StepValue pill = plain;
  // The outer bytes are UTF-8 for ‹ and ›. With the hostile text both inside and after the marks,
  // the pill part and the plain part must each be escaped.
  pill.Value = "\xe2\x80\xb9" + t + "\xe2\x80\xba" + t;  // a pill, then plain text
  model::StepValue script = plain;
  script.ScriptActive = true;
  // With the hostile text this script has four lines, as each copy brings a line feed of its own
  // besides the one joining them.
  script.Script = t + "\n" + t;
  action->Values = {plain, pill, script};
  model::StepInput in;
  for (std::string* s : {&in.Name, &in.Label, &in.Type, &in.Reference, &in.RefDisplay, &in.Value, &in.DefaultValue}) {
    *s = t;
  }
  model::StepInput typedOnly = in;
  // With no value, the tree view prints an input's type instead of "name = value", so this copy
  // takes the hostile text down that other path.
  typedOnly.Value.clear();
  typedOnly.Mandatory = true;
  action->Inputs = {in, typedOnly};
  // The step output below keeps the address of this pill, so the pill has to be owned by the flow
  // and not by a local variable, which would be gone once the function returns.
  model::DataPill& outPill = f.DataPills.emplace_back();
  for (std::string* s : {&outPill.Type, &outPill.BaseType, &outPill.Reference, &outPill.RefDisplay}) *s = t;
  outPill.Choices = {model::Choice{t, t, 0, "", false, false, false, "", {}}};
  outPill.UsedBy = {{t, {t}}};
  action->Outputs = {model::StepOutput{t, &outPill}};
  model::RecordDotWalk walk;
  walk.OutputName = walk.FieldName = walk.Type = walk.Reference = walk.RefDisplay = t;
  action->RecordDotWalks = {walk};
  action->HasErrorHandler = true;

  auto sub = std::make_shared<model::Step>();
  sub->Kind = StepKind::Subflow;
  sub->Order = "2";
  sub->SubflowName = sub->SubflowSysID = t;
  auto decision = std::make_shared<model::Step>();
  decision->Kind = StepKind::Decision;
  decision->Order = "3";
  decision->Name = t;
  // The decision is nested inside the subflow step so that the text also passes through the
  // rendering of child steps.
  sub->Children.push_back(decision);
  f.Steps = {action, sub};
  return f;
}

enum class View { Text, Tree, Yaml };

// Inputs and values are switched on so that the fields filled by flowWith are really printed. The
// YAML view takes no options, so `color` makes no difference to it.
std::string render(View view, const model::Flow& f, bool color) {
  std::ostringstream out;
  const render::Options opts{.ShowInputs = true, .ShowValues = true, .Color = color};
  switch (view) {
    case View::Text: render::Text(out, f, opts); break;
    case View::Tree: render::Tree(out, f, opts); break;
    case View::Yaml: render::YAML(out, f); break;
  }
  return out.str();
}

// The first control byte (C0 other than the line feed, DEL, or a C1 code point)
// of `s` after the colour sequences the views write themselves are taken out.
std::string firstRawControl(std::string s) {
  // The pattern takes one number between "[" and "m". A raw "\x1b[31m" from the input would match
  // it as well, so the caller's search for ESC in uncoloured output is what catches that sequence.
  s = std::regex_replace(s, std::regex("\x1b\\[[0-9]+m"), "");
  for (size_t i = 0; i < s.size(); ++i) {
    // Where plain char is signed, bytes from 0x80 up are negative and would pass as smaller than
    // 0x20, so ordinary UTF-8 text would be reported without this cast.
    const auto c = static_cast<unsigned char>(s[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7f) return "byte " + std::to_string(c) + " at " + std::to_string(i);
    // U+0080 to U+009F are encoded as 0xc2 followed by 0x80 to 0x9f, as in the hostile "\xc2\x9b".
    // A byte of that range without 0xc2 before it is not reported, since it can belong to another
    // character, like the 0x80 inside ‹.
    if (c == 0xc2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(s[i + 1]) < 0xa0) {
      return "C1 code point at " + std::to_string(i);
    }
  }
  return "";
}

TEST(ControlCharactersTest, NeverReachTheOutputRaw) {
  for (const bool subflow : {false, true}) {
    const model::Flow hostile = flowWith(kHostile, subflow);
    // The same shape (one line feed) without the other control characters.
    const model::Flow ordinary = flowWith("ABCDEFG\nH", subflow);
    for (const View view : {View::Text, View::Tree, View::Yaml}) {
      for (const bool color : {false, true}) {
        SCOPED_TRACE(testing::Message() << "view " << static_cast<int>(view) << " color " << color << " subflow "
                                        << subflow);
        const std::string out = render(view, hostile, color);
        EXPECT_EQ(firstRawControl(out), "") << out;
        // Without colour the views have no reason to write ESC themselves, so a single one in the
        // output must have come from the flow's text.
        if (!color) {
          EXPECT_EQ(out.find('\x1b'), std::string::npos);
        }
        // Shown visibly, each in one form.
        EXPECT_NE(out.find("\\x1b]0;owned\\aB\\x1b[31mC\\u009bD\\x7fE\\rF\\tG\\nH"), std::string::npos) << out;
        if (view != View::Yaml) {
          // Line breaks only where the layout puts them: as many lines as ordinary text gives.
          const std::string plain = render(view, ordinary, color);
          // Both flows have the same shape and their texts hold one line feed each, so a control
          // character that broke a line in the hostile one would make the counts differ.
          EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), std::count(plain.begin(), plain.end(), '\n'));
        }
      }
    }
  }
}

TEST(ControlCharactersTest, YamlViewReadsBackTheSameText) {
  model::Flow f = flowWith(kHostile, false);
  // This text has two line feeds, one inside the hostile part and one before "line two"; both must
  // survive the round trip.
  f.Description = "line one " + kHostile + "\nline two";
  f.Steps[0]->ActionMeta->Description = f.Description;
  const std::string out = render(View::Yaml, f, false);
  EXPECT_EQ(firstRawControl(out), "");
  // Load throws on text that is not valid YAML, which fails the test before the comparisons.
  const YAML::Node doc = YAML::Load(out);
  EXPECT_EQ(doc["name"].as<std::string>(), kHostile);
  EXPECT_EQ(doc["description"].as<std::string>(), f.Description);
  EXPECT_EQ(doc["steps"][0]["action_type"]["description"].as<std::string>(), f.Description);
  // Index 2 is the script value, the third in the list flowWith gives the action step.
  EXPECT_EQ(doc["steps"][0]["values"][2]["script"].as<std::string>(), kHostile + "\n" + kHostile);
  EXPECT_EQ(doc["variables"][0]["help"].as<std::string>(), kHostile);
}

TEST(ControlCharactersTest, DescriptionKeepsItsParagraphs) {
  model::Flow f = flowWith("x", false);
  f.Description = "first \x1b[2J paragraph\n\nsecond\x9b";
  std::ostringstream out;
  render::Text(out, f, render::Options{});
  EXPECT_NE(out.str().find("DESCRIPTION:\n  first \\x1b[2J paragraph\n  \n  second\\x9b\n"), std::string::npos)
      << out.str();
}

}  // namespace
