/*
 * Holds the model's string helpers to exact results, input by input: attribute lists, step order,
 * HTML stripping, character references and step ids. The tests share no state, so a failed
 * expectation points straight at the input whose result changed.
 */
#include "model/text_helpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseAttributesTest, Table) {
  EXPECT_TRUE(model::parseAttributes("").empty());
  EXPECT_EQ(model::parseAttributes(" a=1 "), (model::StringMap{{"a", "1"}}));
  EXPECT_EQ(model::parseAttributes("key"), (model::StringMap{{"key", ""}}));
  EXPECT_EQ(model::parseAttributes("=v"), (model::StringMap{{"", "v"}}));
  EXPECT_EQ(model::parseAttributes("a=b=c"), (model::StringMap{{"a", "b=c"}}));
  // The blank entry is dropped, the later "a" wins, and blanks around "=" stay: "b = x" gives key
  // "b " and value " x".
  EXPECT_EQ(model::parseAttributes("a=1, ,a=2,b = x"), (model::StringMap{{"a", "2"}, {"b ", " x"}}));
}

TEST(ParseOrderTest, Table) {
  EXPECT_EQ(model::parseOrder(""), 0);
  EXPECT_EQ(model::parseOrder("7"), 7);
  // The number after the arrow counts, so this gives 12; an arrow with nothing behind it gives 0.
  EXPECT_EQ(model::parseOrder("3\xe2\x9e\x9b 12 "), 12);
  EXPECT_EQ(model::parseOrder("-4"), -4);
  EXPECT_EQ(model::parseOrder("abc"), 0);
  EXPECT_EQ(model::parseOrder("2\xe2\x9e\x9b"), 0);
}

TEST(CleanHtmlTest, Table) {
  EXPECT_EQ(model::cleanHTML("<p>Fish &amp; Chips </p>"), "Fish & Chips");
  EXPECT_EQ(model::cleanHTML(""), "");
  EXPECT_EQ(model::cleanHTML("a<br/>b<i>c</i>"), "abc");
  EXPECT_EQ(model::cleanHTML("1 < 2"), "1 < 2");  // no closing ">": left as it is
  EXPECT_EQ(model::cleanHTML("&lt;b&gt; &#65;&#x42;&ndash;&nbsp;"), "<b> AB\xe2\x80\x93");
}

TEST(UnescapeHtmlTest, Html5References) {
  // "&ampx;" decodes by its prefix, while "&notin;" takes the longest name rather than "&not".
  EXPECT_EQ(model::UnescapeHTML("&amp;&AMP;&ampx;&notit;&notin;"), "&&&x;\xc2\xacit;\xe2\x88\x89");
  EXPECT_EQ(model::UnescapeHTML("&#128;&#0;&#x110000;&#xD800;"), "\xe2\x82\xac\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd");
  EXPECT_EQ(model::UnescapeHTML("&#65&#x42;x"), "ABx");
  EXPECT_EQ(model::UnescapeHTML("&unknown; & &#;"), "&unknown; & &#;");
  EXPECT_EQ(model::UnescapeHTML("&NotNestedGreaterGreater;"), "\xe2\xaa\xa2\xcc\xb8");
}

TEST(MatchStepIdTest, LowerCaseUuidAtStart) {
  // The result is the length matched, without the suffix; 0 means no match.
  EXPECT_EQ(model::MatchStepID("4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b13.Record"), 36u);
  EXPECT_EQ(model::MatchStepID("4B1F9C52-7d3e-4a8b-9c61-2e5f8d0a7b13"), 0u);
  EXPECT_EQ(model::MatchStepID("4b1f9c52-7d3e-4a8b-9c61-2e5f8d0a7b1"), 0u);
  EXPECT_EQ(model::MatchStepID("subflow.x"), 0u);
}

}  // namespace
