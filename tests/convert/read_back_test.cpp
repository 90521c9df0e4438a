// What export writes must read back as the document it wrote. These feed the
// kinds of text real flows carry through the writer and the reader.
#include <gtest/gtest.h>

#include "convert/flow_to_def.h"
#include "convert/read_back.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"

namespace {

// Builds a flow with one step that carries the text twice: as the script input, either plain or in
// the complex script form, and inside a field map.
schema::FlowDef docWithInput(const std::string& text, bool script) {
  schema::FlowDef d;
  d.Name = "F";
  schema::StepDef s;
  s.SetType(schema::StepType::Action, "run_script");
  s.Name = "Run";
  schema::InputValue v;
  if (script) {
    v.IsComplex = true;
    v.Forms.edit().Script = text;
  } else {
    v.String = text;
  }
  s.Inputs["script"] = v;
  schema::InputValue fm;
  // The string and the map must describe the same query, because a field map is read back with its
  // string rebuilt from the map.
  fm.String = "a=" + text;
  fm.FieldMap = {{"a", text}};
  s.Inputs["values"] = fm;
  d.Steps = {s};
  return d;
}

// Each text is one that YAML could change: by typing it (true, 0x1F, 1:30), by trimming or folding
// spaces and line breaks, or by refusing a control character. The NUL case passes its length of 8,
// since a plain literal would end at the NUL.
TEST(ReadBackTest, OddTextTravelsUnchanged) {
  const std::string cases[] = {
      "plain",
      "",
      "true",
      "0x1F",
      "1:30",
      "2026-02-25",
      "{{Created_1.current}}",
      "- dash",
      "a: b # c",
      " leading and trailing ",
      "line one\nline two\n",
      "keep\n\n\n",
      "  indented\nscript",
      "\nstarts with a break",
      "trailing space \nnext",
      "tab\there",
      "crlf\r\nline",
      std::string("nul\0byte", 8),
      "bell\a and esc\x1b[0m",
      "nel\xC2\x85 and ls\xE2\x80\xA8 and ps\xE2\x80\xA9",
      "bom\xEF\xBB\xBFinside",
      "non-char \xEF\xBF\xBE",
      "emoji \xF0\x9F\x98\x80 and ‹pill›",
      "quote ' and \" and \\",
      "if (a) { return \"x\"; }\n// done",
  };
  for (const auto& raw : cases) {
    const std::string& text = raw;
    for (const bool script : {false, true}) {
      const schema::FlowDef doc = docWithInput(text, script);
      const std::string written = schema::Write(doc);
      auto back = schema::Parse(written);
      ASSERT_TRUE(back) << back.error().message() << "\n" << written;
      const auto notes = convert::CompareReadBack(doc, *back);
      EXPECT_TRUE(notes.empty()) << "text " << testing::PrintToString(text) << " script " << script << "\n" << written;
      // Writing the parsed document again must give identical text, which also catches changes
      // that the comparison does not report.
      EXPECT_EQ(schema::Write(*back), written);
    }
  }
}

// Three changes give three notes: the header first, then the step's inputs, including the one
// missing from b.
TEST(ReadBackTest, DifferencesAreNamed) {
  schema::FlowDef a = docWithInput("x", false);
  schema::FlowDef b = a;
  b.Steps[0].Inputs["script"].String = "y";
  b.Steps[0].Inputs.erase("values");
  b.Name = "G";
  const auto notes = convert::CompareReadBack(a, b);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].input, "flow header");
  EXPECT_EQ(notes[1].step, "Run");
  EXPECT_EQ(notes[1].input, "script");
  EXPECT_EQ(notes[2].input, "values");
  // A field map reads back with its query rebuilt in key order: the same value.
  b = a;
  // With the map unchanged, a different string is not a difference.
  b.Steps[0].Inputs["values"].String = "other";
  EXPECT_TRUE(convert::CompareReadBack(a, b).empty());
}

}  // namespace
