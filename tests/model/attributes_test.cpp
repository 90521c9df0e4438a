/*
 * Comma-separated attribute text becomes a map, split at the first "=", with the last of repeated
 * keys winning.
 */
#include "model/attributes.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseAttributesTest, Table) {
  EXPECT_TRUE(model::parseAttributes("").empty());
  EXPECT_EQ(model::parseAttributes(" a=1 "), (model::StringMap{{"a", "1"}}));
  EXPECT_EQ(model::parseAttributes("key"), (model::StringMap{{"key", ""}}));
  EXPECT_EQ(model::parseAttributes("=v"), (model::StringMap{{"", "v"}}));
  EXPECT_EQ(model::parseAttributes("a=b=c"), (model::StringMap{{"a", "b=c"}}));
  // Blank entries vanish; spaces beside the "=" stay in key and value.
  EXPECT_EQ(model::parseAttributes("a=1, ,a=2,b = x"), (model::StringMap{{"a", "2"}, {"b ", " x"}}));
}

}  // namespace
