/*
 * Checks that a map built from unordered insertions iterates in key order with one entry per key,
 * and that lookup, erasure and comparison follow from that.
 */
#include "util/flat_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Map = util::FlatMap<std::string, int>;

// Collects keys in iteration order, so comparing the result with a list checks the order as well
// as the content.
std::vector<std::string> keysOf(const Map& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m) out.push_back(k);
  return out;
}

// Entries are kept in key order whatever the order they come in, one per key.
TEST(FlatMapTest, KeepsOneEntryPerKeyInKeyOrder) {
  Map m;
  EXPECT_TRUE(m.insert_or_assign("table", 1).second);
  EXPECT_TRUE(m.insert_or_assign("record", 2).second);
  // The overload that takes a position returns just an iterator, not a pair with an inserted flag.
  EXPECT_TRUE(m.insert_or_assign(m.end(), "values", 3)->first == "values");
  EXPECT_FALSE(m.insert_or_assign("record", 4).second);  // replaced
  EXPECT_TRUE(m.emplace("conditions", 5).second);
  EXPECT_FALSE(m.emplace("table", 6).second);  // kept
  m["after"] = 7;
  EXPECT_EQ(keysOf(m), (std::vector<std::string>{"after", "conditions", "record", "table", "values"}));
  EXPECT_EQ(m.at("record"), 4);
  EXPECT_EQ(m.at("table"), 1);
  EXPECT_THROW((void)m.at("missing"), std::out_of_range);
  m.shrink_to_fit();
  EXPECT_EQ(m.size(), 5u);
}

TEST(FlatMapTest, FindsErasesAndCompares) {
  Map m{{"b", 2}, {"a", 1}, {"c", 3}};
  EXPECT_EQ(m.find("b")->second, 2);
  // "bb" would sort between "b" and "c", so find must compare the key at that place and not simply
  // return the entry there.
  EXPECT_EQ(m.find("bb"), m.end());
  EXPECT_EQ(m.count("c"), 1u);
  EXPECT_EQ(m.count("d"), 0u);
  EXPECT_EQ(m.erase("a"), 1u);
  EXPECT_EQ(m.erase("a"), 0u);
  m.erase(m.find("c"));
  EXPECT_EQ(keysOf(m), (std::vector<std::string>{"b"}));
  EXPECT_EQ(m, (Map{{"b", 2}}));
  EXPECT_FALSE(m == (Map{{"b", 3}}));
  m.clear();
  EXPECT_TRUE(m.empty());
}

}  // namespace
