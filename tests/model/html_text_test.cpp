/*
 * HTML text is reduced to plain text, and character references are decoded on their own.
 */
#include "model/html_text.h"
#include "model/html_text_detail.h"

#include <gtest/gtest.h>

namespace {

TEST(CleanHtmlTest, Table) {
  EXPECT_EQ(model::cleanHTML("<p>Fish &amp; Chips </p>"), "Fish & Chips");
  EXPECT_EQ(model::cleanHTML(""), "");
  EXPECT_EQ(model::cleanHTML("a<br/>b<i>c</i>"), "abc");
  EXPECT_EQ(model::cleanHTML("1 < 2"), "1 < 2");  // no closing ">": left as it is
  // Tags go before references are decoded, so the decoded "<b>" survives; the trailing no-break
  // space is trimmed.
  EXPECT_EQ(model::cleanHTML("&lt;b&gt; &#65;&#x42;&ndash;&nbsp;"), "<b> AB\xe2\x80\x93");
}

TEST(UnescapeHtmlTest, Html5References) {
  // The longest known name wins: "&notin;" is one sign, while "&notit;" is "&not" followed by
  // "it;".
  EXPECT_EQ(model::detail::unescapeHTML("&amp;&AMP;&ampx;&notit;&notin;"), "&&&x;\xc2\xacit;\xe2\x88\x89");
  // 128 maps to the euro sign; zero, too large and surrogate values become U+FFFD.
  EXPECT_EQ(model::detail::unescapeHTML("&#128;&#0;&#x110000;&#xD800;"),
            "\xe2\x82\xac\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(model::detail::unescapeHTML("&#65&#x42;x"), "ABx");
  EXPECT_EQ(model::detail::unescapeHTML("&unknown; & &#;"), "&unknown; & &#;");
  EXPECT_EQ(model::detail::unescapeHTML("&NotNestedGreaterGreater;"), "\xe2\xaa\xa2\xcc\xb8");
}

}  // namespace
