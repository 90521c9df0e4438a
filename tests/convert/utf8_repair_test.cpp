/*
 * Pins the repair of text that is not UTF-8 in a flow definition, done in place before the notes
 * are compared. One test covers map keys, where a repair can make two keys equal and neither value
 * may be lost. The other covers plain text fields and the place each note names. Both compare the
 * full list of notes, so their order and number are part of what is checked.
 */
#include "convert/utf8_repair.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kFFFD = "\xEF\xBF\xBD";

// Flattens each note to "step | input | what", so that one vector comparison shows every
// difference in a readable form. A note outside any step has an empty first part.
std::vector<std::string> texts(const convert::ExportNotes& notes) {
  std::vector<std::string> out;
  for (const auto& n : notes) out.push_back(n.step + " | " + n.input + " | " + n.what);
  return out;
}

schema::InputValue plain(const std::string& text) {
  schema::InputValue v;
  v.String = text;
  return v;
}

// Keys that differ only in bytes that are not UTF-8 would become one key: the
// later is numbered, and the collision has a note of its own with both keys
// as they came.
TEST(RepairInvalidUTF8Test, KeysThatBecomeOneAreBothKept) {
  schema::FlowDef d;
  schema::StepDef s;
  s.Name = "Look up";
  s.SetType(schema::StepType::Action, "lookup");
  s.Inputs["a\xFF"] = plain("first");
  s.Inputs["a\xFE"] = plain("second");
  s.Inputs["b"] = plain("");
  s.Inputs["b"].FieldMap["f\x80"] = "one";
  s.Inputs["b"].FieldMap["f\x81"] = "two";
  s.Inputs["b"].FieldMap["f" + kFFFD + " (2)"] = "taken";  // a numbered name is never a key already there
  d.Steps.push_back(std::move(s));
  d.Metadata.emplace();
  d.Metadata->Inputs["x\xC3"] = "1";
  d.Metadata->Inputs["x" + kFFFD] = "2";  // already UTF-8: keeps its name

  convert::ExportNotes notes;
  convert::repairInvalidUTF8(d, notes);

  const auto& in = d.Steps[0].Inputs;
  ASSERT_EQ(in.size(), 3u);
  EXPECT_EQ(in.at("a" + kFFFD).String, "second");  // "a\xFE" sorts first
  EXPECT_EQ(in.at("a" + kFFFD + " (2)").String, "first");
  const auto& fields = in.at("b").FieldMap.map();
  ASSERT_EQ(fields.size(), 3u);
  EXPECT_EQ(fields.at("f" + kFFFD), "one");
  EXPECT_EQ(fields.at("f" + kFFFD + " (2)"), "taken");
  // "f\x80" sorts first and gets the plain repaired name. "f\x81" would be number 2, but that key
  // exists already with the value "taken", so the count moves on to 3.
  EXPECT_EQ(fields.at("f" + kFFFD + " (3)"), "two");
  ASSERT_EQ(d.Metadata->Inputs.size(), 2u);
  EXPECT_EQ(d.Metadata->Inputs.at("x" + kFFFD), "2");
  // Sorting alone would put "x\xC3" first, since 0xC3 is below 0xEF. The key that needed no repair
  // still keeps its name, and the repaired one is numbered.
  EXPECT_EQ(d.Metadata->Inputs.at("x" + kFFFD + " (2)"), "1");

  const std::string repairedNote = "bytes that are not UTF-8 are written as U+FFFD";
  // Within each map the notes on single keys come before the note on their collision. A collision
  // note names the map's owner (inputs, the input b, or _metadata) and shows the raw bytes as hex
  // escapes, because the repaired keys would look the same. The valid metadata key gets no repair
  // note, so that map has one instead of two.
  const std::vector<std::string> want = {
      "Look up | a" + kFFFD + " | " + repairedNote,
      "Look up | a" + kFFFD + " | " + repairedNote,
      "Look up | inputs | keys \"a\\xfe\" and \"a\\xff\" both read \"a" + kFFFD +
          "\" with U+FFFD for the bytes that are not UTF-8; the second is written as \"a" + kFFFD + " (2)\"",
      "Look up | f" + kFFFD + " | " + repairedNote,
      "Look up | f" + kFFFD + " | " + repairedNote,
      "Look up | b | keys \"f\\x80\" and \"f\\x81\" both read \"f" + kFFFD +
          "\" with U+FFFD for the bytes that are not UTF-8; the second is written as \"f" + kFFFD + " (3)\"",
      " | x" + kFFFD + " | " + repairedNote,
      " | _metadata | keys \"x" + kFFFD + "\" and \"x\\xc3\" both read \"x" + kFFFD +
          "\" with U+FFFD for the bytes that are not UTF-8; the second is written as \"x" + kFFFD + " (2)\"",
  };
  EXPECT_EQ(texts(notes), want);
}

// Every text member of every record is repaired and noted where the
// document's reader would look for it.
TEST(RepairInvalidUTF8Test, EveryTextIsRepairedAndNoted) {
  schema::FlowDef d;
  d.Description = "d\xFF";
  d.Trigger.emplace();
  d.Trigger->Comment = "c\xFF";
  d.Variables.push_back({});
  d.Variables[0].Name = "v\xFF";
  d.Variables[0].Hint = "h\xFF";
  d.Stages.push_back({});
  // The stage's own value is left valid, so the note on the bad step ID inside it can be told by
  // the label "stage s".
  d.Stages[0].Value = "s";
  d.Stages[0].Steps.push_back({0, "id\xFF", {}});
  schema::StepDef inner;
  inner.Name = "n\xFF";
  inner.Comment = "x\xFF";
  schema::StepDef outer;
  outer.Name = "If";
  outer.SetType(schema::StepType::If, "cond\xFF");
  outer.ElseIfs.push_back({});
  outer.ElseIfs[0].Condition = "e\xFF";
  outer.ElseIfs[0].Inputs["k"].Forms.edit().Script = "s\xFF";
  outer.Branches.push_back({inner});
  d.Steps.push_back(std::move(outer));
  d.Metadata.emplace();
  d.Metadata->Containers["c"].ParentUIID = "p\xFF";

  convert::ExportNotes notes;
  convert::repairInvalidUTF8(d, notes);

  const std::string r = " | bytes that are not UTF-8 are written as U+FFFD";
  // The variable's first note still carries the raw name, while the second, for its hint, already
  // shows the repaired one. The inner step is labelled with its repaired name even in the note
  // about that name. The outer step's own text comes first, then its else-if, then the steps in
  // its branches. An empty input part stands for the step's condition or comment.
  const std::vector<std::string> want = {
      " | flow header" + r,         " | trigger" + r,   " | variable v\xFF" + r,
      " | variable v" + kFFFD + r,  " | stage s" + r,   "If | " + r,
      "If | else_if condition" + r, "If | k" + r,       "n" + kFFFD + " | name" + r,
      "n" + kFFFD + " | " + r,      " | _metadata" + r,
  };
  EXPECT_EQ(texts(notes), want);
  EXPECT_EQ(d.Description, "d" + kFFFD);
  EXPECT_EQ(d.Stages[0].Steps[0].ID, "id" + kFFFD);
  EXPECT_EQ(d.Steps[0].Branches[0][0].Comment, "x" + kFFFD);
  EXPECT_EQ(d.Steps[0].ElseIfs[0].Inputs.at("k").Forms->Script, "s" + kFFFD);
  EXPECT_EQ(d.Metadata->Containers.at("c").ParentUIID, "p" + kFFFD);
}

}  // namespace
