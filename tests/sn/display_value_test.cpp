/*
 * Checks how field values from the table API are decoded, alone and within whole answers. A field
 * may be an object with a value and a display value, a plain string or null, and all of these end
 * up in the same type. Any other shape is an error, and that error fails the answer that contains
 * it.
 */
#include "sn/display_value.h"
#include "sn/display_value_detail.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sn/table_query.h"

namespace {

// The string form is the display value, or the plain value when the display value is empty.
// Members with other names are ignored, whatever their type.
TEST(DisplayValueTest, ThreeShapes) {
  struct Case {
    const char* json;
    const char* value;
    const char* display;
    const char* str;
  } cases[] = {
      {R"({"value":"abc","display_value":"ABC"})", "abc", "ABC", "ABC"},
      {R"("abc")", "abc", "abc", "abc"},
      {"null", "", "", ""},
      {R"({"value":"x","display_value":""})", "x", "", "x"},
      {R"({"value":"x","other":5})", "x", "", "x"},
      {R"({})", "", "", ""},
  };
  for (const auto& c : cases) {
    sn::DisplayValue dv;
    ASSERT_TRUE(sn::detail::decodeDisplayValue(nlohmann::json::parse(c.json), dv).ok()) << c.json;
    EXPECT_EQ(dv.Value, c.value) << c.json;
    EXPECT_EQ(dv.DisplayValue, c.display) << c.json;
    EXPECT_EQ(dv.String(), c.str) << c.json;
  }
}

TEST(DisplayValueTest, OtherShapesFail) {
  for (const char* bad : {"5", "true", "[1]", R"({"value":5})", R"({"display_value":[]})"}) {
    sn::DisplayValue dv;
    auto st = sn::detail::decodeDisplayValue(nlohmann::json::parse(bad), dv);
    ASSERT_FALSE(st.ok()) << bad;
    EXPECT_EQ(st.error().message().rfind("DisplayValue: cannot unmarshal ", 0), 0u);
  }
}

// The empty second row still counts as a row. An answer without "result" gives no rows and no
// error, but text that is not JSON fails.
TEST(TableResponseTest, DecodesRowsAndFailsWholeAnswerOnABadField) {
  auto rows = sn::DecodeTableResponse<sn::SNFlow>(
      R"({"result":[{"sys_id":"a","name":{"value":"n","display_value":"N"},"unknown":1},{}]})");
  ASSERT_TRUE(rows.ok());
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_EQ((*rows)[0].SysID.Value, "a");
  EXPECT_EQ((*rows)[0].Name.String(), "N");

  auto bad = sn::DecodeTableResponse<sn::SNFlow>(R"({"result":[{"sys_id":42}]})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().message(), "DisplayValue: cannot unmarshal 42");

  auto none = sn::DecodeTableResponse<sn::SNFlow>(R"({"other":1})");
  ASSERT_TRUE(none.ok());
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(sn::DecodeTableResponse<sn::SNFlow>("{").ok());
}

}  // namespace
