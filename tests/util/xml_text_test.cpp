/*
 * Checks escaping for XML text: markup becomes entities, control characters become visible
 * backslash escapes, and a line feed becomes a character reference.
 */
#include "util/xml_text.h"

#include <gtest/gtest.h>

namespace {

TEST(XmlTextTest, MarkupControlsAndNoncharacters) {
  // Input is taken as plain text, so "&amp;" is escaped again. U+FFFE and U+FFFF, which XML does
  // not allow, become U+FFFD.
  const struct {
    std::string in, want;
  } cases[] = {
      {"plain text, é ✓", "plain text, é ✓"},
      {R"(a<b>&"c"'d')", "a&lt;b&gt;&amp;&quot;c&quot;&apos;d&apos;"},
      {"two\nlines\ttab", "two&#10;lines\\ttab"},
      {"esc\x1b[31m bell\x07 del\x7f", "esc\\x1b[31m bell\\a del\\x7f"},
      {"bad \xff byte", "bad \\xff byte"},
      {"non\xef\xbf\xbe"
       "char\xef\xbf\xbf",
       "non\xef\xbf\xbd"
       "char\xef\xbf\xbd"},
      {"&amp;", "&amp;amp;"},
  };
  for (const auto& c : cases) EXPECT_EQ(util::XmlEscape(c.in), c.want) << c.in;
}

}  // namespace
