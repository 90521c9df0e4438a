/*
 * Checks that a set of ids accepts each id once and lists them sorted, whether the size given at
 * construction is zero, too small or ample.
 */
#include "schema/id_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

TEST(IdSetTest, EachIdOnceWhateverTheRoomAskedFor) {
  for (const size_t expected : {size_t{0}, size_t{3}, size_t{5000}}) {
    schema::IdSet set(expected);
    std::vector<std::string> ids;
    // 7919 shares no factor with 2000, so the products hit each number from 0 to 1999 once, in
    // scattered order: 0, 1919, 1838.
    for (int i = 0; i < 2000; ++i) ids.push_back("step_" + std::to_string(i * 7919 % 2000));
    for (const auto& id : ids) EXPECT_TRUE(set.Insert(id)) << id;
    for (const auto& id : ids) EXPECT_FALSE(set.Insert(id)) << id;
    for (const auto& id : ids) EXPECT_TRUE(set.Contains(id)) << id;
    EXPECT_FALSE(set.Contains("step_2000"));
    EXPECT_FALSE(set.Contains(""));
    const auto sorted = set.Sorted();
    ASSERT_EQ(sorted.size(), ids.size());
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_EQ(sorted.front(), "step_0");
  }
}

}  // namespace
