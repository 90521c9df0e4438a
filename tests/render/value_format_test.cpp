/*
 * Checks the functions that turn stored values into readable text: encoded queries, booleans, ids,
 * durations and objects holding a display value. HumanizeValue is tested with a table across these
 * forms, and the helpers for dates, query tokens and display values are then tested alone with
 * their edge cases. Input that cannot be read gives an empty string, a false Ok or the unchanged
 * text, depending on the function.
 */
#include "render/value_format.h"

#include <gtest/gtest.h>

#include "render/value_format_detail.h"

namespace {

TEST(HumanizeValueTest, Table) {
  // The type matters: "true" becomes Yes for a boolean but stays as it is for a string. Text with
  // ^ but no operator, such as "abc^def", is left alone. In durations the number keeps its written
  // form, so 1.50 stays 1.50, and the action "none" is not mentioned.
  struct Case {
    std::string value, type, want;
  } cases[] = {
      {"active=true^priority=1", "", "active = true AND priority = 1"},
      {"active=true", "string", "active=true"},
      {"true", "boolean", "Yes"},
      {" FALSE ", "boolean", "No"},
      {"true", "string", "true"},
      {"a=1^NQb=2", "", "a = 1 ; b = 2"},
      {"a=1^ORb=2", "", "a = 1 OR b = 2"},
      {"^ORDERBYDESCnumber", "", "AND sort: number (desc)"},
      {"a=1^ORDERBYname", "", "a = 1 AND sort: name"},
      {"abc^def", "", "abc^def"},
      {"0123456789abcdef0123456789abcdef", "", "0123456789abcdef0123456789abcdef [sys_id]"},
      {"0123456789ABCDEF0123456789ABCDEF", "", "0123456789ABCDEF0123456789ABCDEF"},
      {"stateIN1,2,3^x=1", "", "state in (1, 2, 3) AND x = 1"},
      {"stateNOT IN1,2^x=1", "", "state not in (1, 2) AND x = 1"},
      {"aNSAMEASb^x=1", "", "a not same as b AND x = 1"},
      {"aSAMEASb^x=1", "", "a same as b AND x = 1"},
      {"descriptionISEMPTY^priority<=2", "", "description is empty AND priority <= 2"},
      {"a!=1^b>=2^c>3", "", "a != 1 AND b >= 2 AND c > 3"},
      {"=x^a=1", "", "=x AND a = 1"},  // an operator at the very start does not count
      {"{\"duration\":1,\"duration_type\":\"hours\"}", "", "1 hour"},
      {"{\"duration\":\"2\",\"duration_type\":\"days\",\"date\":\"{{x}}\",\"date_type\":\"relative\",\"action\":"
       "\"none\"}",
       "", "2 days from x (relative time)"},
      {"{\"duration\":1.50,\"duration_type\":\"days\",\"schedule\":\"s1\",\"schedule_label\":\"8-5\",\"action\":"
       "\"reject\"}",
       "", "1.50 days (schedule: 8-5, action: reject)"},
      {"{\"display_value\":\"x\"}", "", "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(render::HumanizeValue(c.value, c.type), c.want) << c.value;
}

// An empty result means the object could not be used, as with a zero, missing or non-numeric
// duration.
TEST(FormatDateObjectTest, Unreadable) {
  EXPECT_EQ(render::FormatDateObject(R"({"duration":0,"duration_type":"days"})"), "");
  EXPECT_EQ(render::FormatDateObject(R"({"date":"2026-01-01"})"), "");  // no duration_type
  EXPECT_EQ(render::FormatDateObject(R"({"duration":"abc","duration_type":"days"})"), "");
  EXPECT_EQ(render::FormatDateObject(R"({"duration":true,"duration_type":"days"})"), "");
  // Keys are found regardless of case.
  EXPECT_EQ(render::FormatDateObject(R"({"DURATION":3,"Duration_Type":"weeks"})"), "3 weeks");
  // A date with nothing between its braces is dropped, and the duration is still printed.
  EXPECT_EQ(render::FormatDateObject(R"({"duration":1,"duration_type":"days","date":"{{}}"})"), "1 day");
  EXPECT_EQ(render::FormatDateObject(R"({"duration":1,"duration_type":"days"} x)"), "");
}

TEST(TokenizeTest, Kinds) {
  std::string kinds;
  // ORDERBY also begins with OR, so it has to be recognised first: "^ORDERBYd" gives AND and a
  // condition, whereas "^ORb=2" gives OR and a condition.
  for (const auto& t : render::detail::tokenizeEncodedQuery("a=1^ORb=2^NQc=3^ORDERBYd")) kinds += t.Kind + " ";
  EXPECT_EQ(kinds, "cond OR cond NQ cond AND cond ");
}

TEST(FlattenDisplayValueObjectsTest, ReplacesObjectsInsideText) {
  EXPECT_EQ(
      render::FlattenDisplayValueObjects(R"(Assigned to {"display":"","display_value":"Beth","value":"b1"} today)"),
      "Assigned to Beth today");
  // The brace between the escaped quotes belongs to the string and must not end the object.
  EXPECT_EQ(render::FlattenDisplayValueObjects(R"(x {"display":"a \"}\" b"} y)"), "x a \"}\" b y");
  // An object whose display text is empty and one that is never closed both stay in the text
  // unchanged.
  EXPECT_EQ(render::FlattenDisplayValueObjects(R"({"display_value":""} and {"display": "open)"),
            R"({"display_value":""} and {"display": "open)");
  EXPECT_EQ(render::FlattenDisplayValueObjects("plain {text}"), "plain {text}");
}

TEST(ParseDisplayValueObjectTest, Forms) {
  auto d = render::ParseDisplayValueObject(R"(  {"display_value":"Beth","value":"b1"} )");
  EXPECT_TRUE(d.Ok);
  EXPECT_EQ(d.Display, "Beth");
  EXPECT_EQ(d.Value, "b1");
  // A value alone is not enough, and in the next line a number is not accepted as display text.
  EXPECT_FALSE(render::ParseDisplayValueObject(R"({"value":"b1"})").Ok);
  EXPECT_FALSE(render::ParseDisplayValueObject(R"({"display":5})").Ok);
  EXPECT_FALSE(render::ParseDisplayValueObject("x").Ok);
}

}  // namespace
