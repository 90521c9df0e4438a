#include "util/sparse_string.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using util::SparseString;

// Records holding it are copied and compared field by field, so a copy must
// own its text and an emptied field must equal one never set.
TEST(SparseStringTest, CopiesOwnTheirTextAndEmptyIsEmpty) {
  SparseString a = "action";
  SparseString b = a;
  a = std::string("changed");
  EXPECT_EQ(b, "action");
  EXPECT_EQ(a, std::string("changed"));
  EXPECT_NE(a, b);
  SparseString moved = std::move(a);
  EXPECT_EQ(moved, "changed");
  b = "";
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b, SparseString());
  EXPECT_EQ(b.str(), "");
  EXPECT_EQ(b.size(), 0u);
  const std::string& asString = moved;
  EXPECT_EQ(asString + "!", moved + "!");
  b += "x";
  b += "y";
  EXPECT_EQ(b, "xy");
  EXPECT_LT(moved, b);
}

}  // namespace
