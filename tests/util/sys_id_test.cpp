/*
 * Checks that a sys_id is exactly 32 lower-case hex digits.
 */
#include "util/sys_id.h"

#include <gtest/gtest.h>

#include <string>

TEST(IsSysIDTest, Table) {
  struct Case {
    std::string text;
    bool want;
  };
  // The rows with a final "g" and a leading space are also 32 characters long, so the character
  // check must reject them, not the length.
  const Case cases[] = {
      {"5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60", true},
      {std::string(32, '0'), true},
      {"5F2E8C1A9B3D4E7F8A6B1C2D3E4F5A60", false},   // upper case
      {"5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a6", false},    // 31 digits
      {"5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a600", false},  // 33 digits
      {"5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a6g", false},
      {" 5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a6", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(util::IsSysID(c.text), c.want) << c.text;
}
