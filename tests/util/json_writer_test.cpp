/*
 * Checks the exact text of JSON output: string escaping, indentation, number format and the
 * one-line error object.
 */
#include "util/json_writer.h"
#include "util/json_writer_detail.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonWriterTest, EscapesHtmlCharactersAndLineSeparators) {
  std::string out;
  util::AppendJsonString(out, "<a href=\"x\">&</a>\xe2\x80\xa8\xe2\x80\xa9\x01\t");
  EXPECT_EQ(out, R"("\u003ca href=\"x\"\u003e\u0026\u003c/a\u003e\u2028\u2029\u0001\t")");
}

TEST(JsonWriterTest, WritesInvalidUtf8AsReplacementCharacter) {
  std::string out;
  // The literal is split because a "b" straight after \xff would be read as another hex digit. The
  // stray 0xff and the unfinished 0xc3 each give one replacement character.
  util::AppendJsonString(out,
                         "a\xff"
                         "b\xc3");
  EXPECT_EQ(out, R"("a\ufffdb\ufffd")");
}

TEST(JsonWriterTest, IndentsTwoSpacesAndKeepsEmptyContainersShort) {
  std::string out;
  util::JsonWriter w(out, 2);
  w.BeginObject();
  w.Key("a");
  w.Int(1);
  w.Key("list");
  w.BeginArray();
  w.String("x");
  w.BeginObject();
  w.EndObject();
  w.EndArray();
  w.Key("empty");
  w.BeginArray();
  w.EndArray();
  w.EndObject();
  EXPECT_EQ(out, "{\n  \"a\": 1,\n  \"list\": [\n    \"x\",\n    {}\n  ],\n  \"empty\": []\n}");
}

TEST(JsonWriterTest, NumbersInShortestForm) {
  EXPECT_EQ(util::detail::formatJsonNumber(100), "100");
  EXPECT_EQ(util::detail::formatJsonNumber(300.5), "300.5");
  EXPECT_EQ(util::detail::formatJsonNumber(0.1), "0.1");
  EXPECT_EQ(util::detail::formatJsonNumber(-2), "-2");
  // An exponent carries its sign, plus included, and is not padded: 1e-7, not 1e-07.
  EXPECT_EQ(util::detail::formatJsonNumber(1e21), "1e+21");
  EXPECT_EQ(util::detail::formatJsonNumber(1e-7), "1e-7");
}

TEST(JsonWriterTest, ErrorObjectIsCompactAndEscaped) {
  EXPECT_EQ(util::JsonErrorObject("a <b> & \"c\""), R"({"error":"a \u003cb\u003e \u0026 \"c\""})");
}

}  // namespace
