/*
 * Decodes table answers from strings, with no instance or HTTP involved. Lists of bodies fix the
 * rows or the exact error text for each shape. One test runs the same bodies through the public
 * decoder and the event reader and demands equal results, and the last two bound the number of
 * rows and the length of error messages.
 */
#include "sn/table_rows.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "sn/records.h"
#include "sn/table_query.h"
#include "sn/table_rows_detail.h"

namespace {

// The UTF-8 bytes of U+FFFD, the replacement character.
const std::string kFFFD = "\xEF\xBF\xBD";

TEST(TableRowsTest, DecodesRowsWithoutTheIgnoredMembers) {
  struct Case {
    std::string body;
    size_t rows;
    std::string name, nameDisplay;  // of the last row
  };
  // A plain string fills both Value and DisplayValue, while an object sets them separately. Null
  // reads as empty wherever it stands, and a null row still counts as a row. The last of repeated
  // members wins, so a second, empty "result" discards the rows of the first. A "name" nested
  // inside an ignored member must not reach the row.
  const Case cases[] = {
      {R"({"result":[{"sys_id":"a","name":{"value":"n","display_value":"N","link":{"x":[1,{"y":null}]}},
          "other":{"deep":[1,2,{"name":5}]}}]})",
       1, "n", "N"},
      {R"({"result":[{"name":{"value":"v","display_value":null}}]})", 1, "v", ""},
      {R"({"result":[{"name":null}]})", 1, "", ""},
      {R"({"result":null})", 0, "", ""},
      {"null", 0, "", ""},
      {"{}", 0, "", ""},
      {R"({"other":[{"name":5}],"result":[null,{}]})", 2, "", ""},
      {R"({"result":[{"name":"a"}],"result":[]})", 0, "", ""},
      {R"({"result":[{"name":"a","name":"b"}]})", 1, "b", "b"},
      // Lone surrogate escapes read as U+FFFD; pairs stay pairs.
      {R"({"result":[{"name":"\udcff x"}]})", 1, kFFFD + " x", kFFFD + " x"},
      {R"({"result":[{"name":"\ud800\u0041\ud83d\ude00"}]})", 1, kFFFD + "A\xF0\x9F\x98\x80",
       kFFFD + "A\xF0\x9F\x98\x80"},
      {R"({"result":[{"name":{"value":"\\udcff","display_value":"\ud800"}}]})", 1, "\\udcff", kFFFD},
  };
  for (const auto& c : cases) {
    auto rows = sn::DecodeTableResponse<sn::SNFlow>(c.body);
    ASSERT_TRUE(rows.ok()) << c.body << ": " << rows.error().message();
    ASSERT_EQ(rows->size(), c.rows) << c.body;
    // back() on an empty vector is undefined, so cases without rows end here.
    if (c.rows == 0) continue;
    EXPECT_EQ(rows->back().Name.Value, c.name) << c.body;
    EXPECT_EQ(rows->back().Name.DisplayValue, c.nameDisplay) << c.body;
  }
}

TEST(TableRowsTest, RejectsWrongShapes) {
  // A wrong field is quoted as it was written, so 1.50 keeps its final zero. A wrong shape further
  // out is named only by its JSON type.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"result":[{"name":{"value":5}}]})", R"(DisplayValue: cannot unmarshal {"value":5})"},
      {R"({"result":[{"name":{"display_value":{"a":[1,"b"]},"value":"x"}}]})",
       R"(DisplayValue: cannot unmarshal {"display_value":{"a":[1,"b"]},"value":"x"})"},
      {R"({"result":[{"name":[1,"a",null]}]})", R"(DisplayValue: cannot unmarshal [1,"a",null])"},
      {R"({"result":[{"name":true}]})", "DisplayValue: cannot unmarshal true"},
      {R"({"result":[{"name":1.50}]})", "DisplayValue: cannot unmarshal 1.50"},
      {R"({"result":{}})", "cannot unmarshal object into result rows"},
      {R"({"result":"x"})", "cannot unmarshal string into result rows"},
      {"[1]", "cannot unmarshal array into table response"},
      {"\"x\"", "cannot unmarshal string into table response"},
      {R"({"result":[1]})", "cannot unmarshal number into a row"},
      {R"({"result":[[]]})", "cannot unmarshal array into a row"},
  };
  for (const auto& [body, want] : cases) {
    auto rows = sn::DecodeTableResponse<sn::SNFlow>(body);
    ASSERT_FALSE(rows.ok()) << body;
    EXPECT_EQ(rows.error().message(), want) << body;
  }
}

// Answers simdjson reads differently from nlohmann-json, or not at all: the
// rows and errors must be those of the event reader all the same.
TEST(TableRowsTest, FastPathReadsAsTheEventReader) {
  // Collects the event reader's rows in the same type that the public decoder returns, so that the
  // two can be compared field by field.
  struct Rows : sn::RowSink {
    std::vector<sn::SNFlow> rows;
    // Lets a repeated "result" start afresh instead of adding to the earlier rows.
    void Reset() override { rows.clear(); }
    void BeginRow() override { rows.emplace_back(); }
    // The match is exact, so "Name" does not fill "name". The pointer leads into the newest row
    // and holds only until BeginRow adds another, which may move the vector's storage; nullptr
    // marks a member to ignore.
    sn::DisplayValue* Field(std::string_view name) override {
      for (const auto& f : sn::SNFlow::Fields()) {
        if (name == f.json) return &(rows.back().*(f.member));
      }
      return nullptr;
    }
  };
  // The answer object, the result array and the row add three levels, so the first body using this
  // is nested 1000 deep and the second, with one more array around it, 1001.
  const std::string deep = std::string(997, '[') + std::string(997, ']');
  // Covers a byte order mark, numbers too large for 64 bits or a double, repeated and differently
  // cased names, text after the end and raw control or invalid bytes. The test does not say which
  // are valid, only that both readers agree.
  const std::string bodies[] = {
      "\xEF\xBB\xBF{\"result\":[{\"name\":\"bom\"}]}",
      R"({"result":[{"name":"a","other":18446744073709551616}]})",
      R"({"result":[{"name":"a","other":1e400}]})",
      R"({"result":[{"Name":"case","name":"exact"}]})",
      R"({"result":[{"name":{"value":"a","value":null,"display_value":"d"}}]})",
      R"({"result":[{"name":{"value":"a"},"name":"b"}],"Result":[]})",
      R"({"result":[{"name":"a"}],"result":null})",
      R"({"result":[{"name":"\u0000x"}]})",
      R"({"result":[{"name":"a","other":)" + deep + "}]}",
      R"({"result":[{"name":"a","other":[)" + deep + "]}]}",
      R"({"result":[{"name":"a"},5]})",
      R"({"result":[{"name":"a"}]} x)",
      R"({"result":[{"name":"a)" + std::string(1, '\t') + R"(b"}]})",
      "{\"result\":[{\"name\":\"\xff\"}]}",
  };
  std::vector<std::string> all(std::begin(bodies), std::end(bodies));
  // Overlong forms, surrogates, beyond U+10FFFF, stray and missing
  // continuation bytes, and a noncharacter (valid).
  for (const char* bytes : {"\xC0\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                            "\xF5\x80\x80\x80", "\x80", "\xE2\x82", "\xEF\xBF\xBF"}) {
    // Each sequence is tried in a field that is kept and in a member that is ignored, since a
    // reader might check the bytes of only one of them.
    all.push_back(std::string(R"({"result":[{"name":"a)") + bytes + R"("}]})");
    all.push_back(std::string(R"({"result":[{"other":"a)") + bytes + R"("}]})");
  }
  for (const auto& body : all) {
    auto fast = sn::DecodeTableResponse<sn::SNFlow>(body);
    Rows sax;
    const auto st = sn::detail::decodeTableRowsSax(body, sax);
    ASSERT_EQ(fast.ok(), st.ok()) << body;
    // For a refused body the message has to match as well; there are no rows to compare.
    if (!st.ok()) {
      EXPECT_EQ(fast.error().message(), st.error().message()) << body;
      continue;
    }
    ASSERT_EQ(fast->size(), sax.rows.size()) << body;
    for (size_t i = 0; i < sax.rows.size(); ++i) {
      for (const auto& f : sn::SNFlow::Fields()) {
        EXPECT_EQ(((*fast)[i].*(f.member)).Value, (sax.rows[i].*(f.member)).Value) << body << " " << f.json;
        EXPECT_EQ(((*fast)[i].*(f.member)).DisplayValue, (sax.rows[i].*(f.member)).DisplayValue) << body;
      }
    }
  }
}

// An empty row costs three bytes of text but a whole record in memory, so a small body could grow
// large once decoded. Exactly kMaxTableRows rows still pass, and one more fails the answer instead
// of cutting it short.
TEST(TableRowsTest, ManyTinyRowsAreCapped) {
  // For n = 3 this gives {"result":[{},{},{}]}.
  auto bodyOf = [](size_t n) {
    std::string body = R"({"result":[)";
    for (size_t i = 0; i < n; ++i) body += i == 0 ? "{}" : ",{}";
    return body + "]}";
  };
  auto atCap = sn::DecodeTableResponse<sn::SNActionInput>(bodyOf(sn::kMaxTableRows));
  ASSERT_TRUE(atCap.ok());
  EXPECT_EQ(atCap->size(), sn::kMaxTableRows);
  auto over = sn::DecodeTableResponse<sn::SNFlow>(bodyOf(sn::kMaxTableRows + 1));
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().message(), "table answer has more than 100000 rows");
}

TEST(TableRowsTest, ErrorsQuoteAtMostTheCut) {
  const std::string big(2 << 20, 'a');
  const std::string cases[] = {
      R"({"result":[{"name":")" + big,                          // breaks off inside a string
      R"({"result":[{"name":")" + big + R"(", "sys_id":tru})",  // a bad literal after it
      R"({"result":[{"name":[")" + big + R"("]}]})",            // a huge field of the wrong type
      R"({"result":[{"name":{"value":5,"x":")" + big + R"("}}]})",
  };
  for (const auto& body : cases) {
    auto rows = sn::DecodeTableResponse<sn::SNFlow>(body);
    ASSERT_FALSE(rows.ok());
    // Leaves about 100 bytes for the words around a quote of at most 500.
    EXPECT_LE(rows.error().message().size(), 600u) << rows.error().message().substr(0, 700);
  }
  auto broken = sn::DecodeTableResponse<sn::SNFlow>(cases[0]);
  // Shortening must not lose the position of a syntax error.
  EXPECT_NE(broken.error().message().find("column"), std::string::npos) << broken.error().message();
  auto wrongType = sn::DecodeTableResponse<sn::SNFlow>(cases[2]);
  // The opening bracket and quote count towards the 500 bytes, which leaves 498 for the letters
  // before the "...".
  EXPECT_EQ(wrongType.error().message(), "DisplayValue: cannot unmarshal [\"" + big.substr(0, 498) + "...");
}

}  // namespace
