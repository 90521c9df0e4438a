/*
 * An order is the number after the arrow, sign included, or 0 when no number stands there.
 */
#include "model/order_text.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseOrderTest, Table) {
  EXPECT_EQ(model::parseOrder(""), 0);
  EXPECT_EQ(model::parseOrder("7"), 7);
  EXPECT_EQ(model::parseOrder("3\xe2\x9e\x9b 12 "), 12);
  EXPECT_EQ(model::parseOrder("-4"), -4);
  EXPECT_EQ(model::parseOrder("abc"), 0);
  EXPECT_EQ(model::parseOrder("2\xe2\x9e\x9b"), 0);
}

}  // namespace
