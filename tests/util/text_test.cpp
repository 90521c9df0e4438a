/*
 * Checks the text helpers against exact results: two ways of escaping, trimming, cutting, integer
 * parsing and lower-casing. Many inputs are raw bytes, because the helpers treat valid UTF-8 and
 * broken bytes differently.
 */
#include "util/text.h"

#include <gtest/gtest.h>

namespace {

TEST(QuoteTest, EscapesLikeTheQuotedForm) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"ABC", "\"ABC\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {"\xff", "\"\\xff\""},
      {"Flow \xc3\xa9t\xc3\xa9", "\"Flow \xc3\xa9t\xc3\xa9\""},  // printable letters stay
      {"\xc2\xa0", "\"\\u00a0\""},                               // no-break space is not printable
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},
      {"a\"b\n\t\x01é", "\"a\\\"b\\n\\t\\x01é\""},
  };
  for (const auto& c : cases) EXPECT_EQ(util::Quote(c.in), c.want) << c.in;
}

TEST(EscapeControlsTest, OnlyControlsAndBrokenBytesChange) {
  struct Case {
    std::string in, want, keepLines;
  } cases[] = {
      {"plain \\ \"text\" \xc3\xa9 \xe2\x80\xb9pill\xe2\x80\xba",
       "plain \\ \"text\" \xc3\xa9 \xe2\x80\xb9pill\xe2\x80\xba",
       "plain \\ \"text\" \xc3\xa9 \xe2\x80\xb9pill\xe2\x80\xba"},
      {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m", "\\x1b[31mred\\x1b[0m"},
      {"a\nb\r\n\tc", "a\\nb\\r\\n\\tc", "a\nb\\r\n\\tc"},
      {std::string("\0\a\x7f", 3), "\\x00\\a\\x7f", "\\x00\\a\\x7f"},
      {"\xc2\x9b"
       "2J \xc2\x85 \xc2\xa0",
       "\\u009b2J \\u0085 \xc2\xa0", "\\u009b2J \\u0085 \xc2\xa0"},
      {"\x9b"
       "2J \xff",
       "\\x9b2J \\xff", "\\x9b2J \\xff"},                                                       // not UTF-8: the bytes
      {"\xe2\x80\xa8 \xe2\x80\xae", "\xe2\x80\xa8 \xe2\x80\xae", "\xe2\x80\xa8 \xe2\x80\xae"},  // not controls
  };
  for (const auto& c : cases) {
    EXPECT_EQ(util::EscapeControls(c.in), c.want) << c.in;
    EXPECT_EQ(util::EscapeControlsKeepLines(c.in), c.keepLines) << c.in;
  }
}

TEST(TrimSpaceTest, TrimsUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(util::TrimSpace(" \t a b \n"), "a b");
  EXPECT_EQ(util::TrimSpace("\xe2\x80\x83x\xc2\x85"), "x");  // em space, next line
  EXPECT_EQ(util::TrimSpace("   "), "");
  EXPECT_EQ(util::TrimSpace("\xe2\x80\x8bx"), "\xe2\x80\x8bx");  // zero width space is not white space
}

TEST(CutWithEllipsisTest, CutsBytes) {
  EXPECT_EQ(util::CutWithEllipsis("abc", 3), "abc");
  // The limit counts the bytes kept, not the dots, so 500 gives 503 below; text that just fits is
  // left alone.
  EXPECT_EQ(util::CutWithEllipsis("abcd", 3), "abc...");
  EXPECT_EQ(util::CutWithEllipsis(std::string(2000, 'x'), 500).size(), 503u);
}

TEST(ParseInt64Test, AcceptsOptionalSign) {
  int64_t v = 0;
  EXPECT_TRUE(util::ParseInt64("-12", v));
  EXPECT_EQ(v, -12);
  EXPECT_TRUE(util::ParseInt64("+7", v));
  EXPECT_EQ(v, 7);
  // The twenty-digit number is beyond the int64 range. ParseInt64OrZero turns such failures into
  // 0, so its result cannot tell bad text from a real zero.
  for (const char* bad : {"", "+", "1.5", " 1", "1a", "99999999999999999999", "+-1"}) {
    EXPECT_FALSE(util::ParseInt64(bad, v)) << bad;
    EXPECT_EQ(util::ParseInt64OrZero(bad), 0) << bad;
  }
  EXPECT_EQ(util::ParseInt64OrZero("-12"), -12);
}

TEST(ToLowerTest, MapsUnicode) { EXPECT_EQ(util::ToLower("ÉCOLE Abc"), "école abc"); }

}  // namespace
