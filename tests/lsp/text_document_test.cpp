// An open document's positions, as the protocol counts them, and its
// incremental changes.
#include "lsp/text_document.h"

#include <gtest/gtest.h>

namespace {

using lsp::Position;
using lsp::PositionEncoding;
using lsp::Range;
using lsp::TextDocument;

// A carriage return followed by a line feed is one break and not two, which makes four lines here.
// Line returns the text without its break, and an empty string past the last line.
TEST(TextDocumentTest, LinesEndAtEachKindOfBreak) {
  const TextDocument doc("a\nbb\r\nccc\rd", 1);
  ASSERT_EQ(doc.LineCount(), 4u);
  EXPECT_EQ(doc.Line(0), "a");
  EXPECT_EQ(doc.Line(1), "bb");
  EXPECT_EQ(doc.Line(2), "ccc");
  EXPECT_EQ(doc.Line(3), "d");
  EXPECT_EQ(doc.Line(9), "");
}

TEST(TextDocumentTest, CharactersCountInTheSessionsEncoding) {
  // "é" is one UTF-16 unit and two bytes; "😀" two units and four bytes.
  const TextDocument doc("x: \xc3\xa9\xf0\x9f\x98\x80z\n", 1);
  // Bytes: é at 3, 😀 at 5, z at 9. UTF-16 units: é at 3, 😀 at 4 and 5, z at 6. So unit 4 is byte 5
  // and unit 6 is byte 9.
  EXPECT_EQ(doc.OffsetOf(Position{0, 4}, PositionEncoding::Utf16), 5u);
  EXPECT_EQ(doc.OffsetOf(Position{0, 6}, PositionEncoding::Utf16), 9u);
  EXPECT_EQ(doc.OffsetOf(Position{0, 9}, PositionEncoding::Utf8), 9u);
  EXPECT_EQ(doc.PositionOf(9, PositionEncoding::Utf16), (Position{0, 6}));
  EXPECT_EQ(doc.PositionOf(9, PositionEncoding::Utf8), (Position{0, 9}));
  // Columns of the reader count characters, from 1.
  EXPECT_EQ(doc.PositionOfColumn(1, 6, PositionEncoding::Utf16), (Position{0, 6}));
  // z is the sixth character counted from 1, whichever encoding the result is given in.
  EXPECT_EQ(doc.PositionOfColumn(1, 6, PositionEncoding::Utf8), (Position{0, 9}));
}

// A character past the line's end is pulled back to it, but a line that does not exist or a
// negative number gives no offset.
TEST(TextDocumentTest, PositionsOutsideTheDocument) {
  const TextDocument doc("ab\ncd\n", 1);
  EXPECT_EQ(doc.OffsetOf(Position{0, 99}, PositionEncoding::Utf16), 2u);  // the line's end
  EXPECT_EQ(doc.OffsetOf(Position{2, 0}, PositionEncoding::Utf16), 6u);   // after the last break
  EXPECT_FALSE(doc.OffsetOf(Position{3, 0}, PositionEncoding::Utf16));
  EXPECT_FALSE(doc.OffsetOf(Position{-1, 0}, PositionEncoding::Utf16));
  EXPECT_FALSE(doc.OffsetOf(Position{0, -4}, PositionEncoding::Utf16));
  EXPECT_EQ(doc.PositionOfColumn(40, 3, PositionEncoding::Utf16).line, 2);
}

TEST(TextDocumentTest, AppliesIncrementalChanges) {
  TextDocument doc("name: Demo\nsteps: []\n", 1);
  ASSERT_TRUE(doc.Apply(Range{{0, 6}, {0, 10}}, "Flow \xf0\x9f\x98\x80", 2, PositionEncoding::Utf16));
  EXPECT_EQ(doc.Text(), "name: Flow \xf0\x9f\x98\x80\nsteps: []\n");
  // "name: Flow " takes 11 units and the emoji two more, so 11 to 13 removes it whole. Ranges
  // count in the text as the previous change left it.
  ASSERT_TRUE(doc.Apply(Range{{0, 11}, {0, 13}}, "!", 3, PositionEncoding::Utf16));
  EXPECT_EQ(doc.Line(0), "name: Flow !");
  // From the start of one line to the start of the next, so the break goes too.
  ASSERT_TRUE(doc.Apply(Range{{1, 0}, {2, 0}}, "", 4, PositionEncoding::Utf16));
  EXPECT_EQ(doc.Text(), "name: Flow !\n");
  EXPECT_EQ(doc.LineCount(), 2u);
  // No range means the text replaces the whole document.
  ASSERT_TRUE(doc.Apply(std::nullopt, "whole", 5, PositionEncoding::Utf16));
  EXPECT_EQ(doc.Text(), "whole");
  EXPECT_EQ(doc.Version(), 5);
  // A line that does not exist and a range that ends before it starts are both refused, and the
  // text stays as it was.
  EXPECT_FALSE(doc.Apply(Range{{7, 0}, {7, 1}}, "x", 6, PositionEncoding::Utf16));
  EXPECT_FALSE(doc.Apply(Range{{0, 3}, {0, 1}}, "x", 6, PositionEncoding::Utf16));
  EXPECT_EQ(doc.Text(), "whole");
}

}  // namespace
