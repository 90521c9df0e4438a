#include "util/flat_object.h"

#include <gtest/gtest.h>

#include "render/value_format.h"

namespace {

// Numbers keep the text they were written with, the sign of a zero included.
TEST(FlatObjectTest, NumbersAsWritten) {
  struct Case {
    const char* json;
    const char* text;
  } cases[] = {
      {R"({"n":-0})", "-0"},
      {R"({"n": -0 })", "-0"},
      {R"({"n":-0,"m":1})", "-0"},
      {R"({"m":-1,"n":0})", "0"},
      {R"({"n":0})", "0"},
      {R"({"n":-10})", "-10"},
      {R"({"n":-0.0})", "-0.0"},
      {R"({"n":1e3})", "1e3"},
      {R"({"s":"-0","n":-0})", "-0"},
      {R"({"n":12345678901234567890123})", "12345678901234567890123"},
  };
  for (const auto& c : cases) {
    auto m = util::ParseFlatObject(c.json);
    ASSERT_TRUE(m.has_value()) << c.json;
    ASSERT_EQ(m->count("n"), 1u) << c.json;
    EXPECT_EQ(m->at("n").kind, util::FlatValue::Kind::Number) << c.json;
    EXPECT_EQ(m->at("n").text, c.text) << c.json;
  }
  // A zero nested deeper is not a member and does not disturb the next one.
  auto nested = util::ParseFlatObject(R"({"o":{"x":-0},"n":0})");
  ASSERT_TRUE(nested.has_value());
  EXPECT_EQ(nested->at("n").text, "0");
}

TEST(FlatObjectTest, NegativeZeroDurationIsShown) {
  EXPECT_EQ(render::FormatDateObject(R"({"duration":-0,"duration_type":"days"})"), "-0 days");
  EXPECT_EQ(render::FormatDateObject(R"({"duration":0,"duration_type":"days"})"), "");
}

}  // namespace
