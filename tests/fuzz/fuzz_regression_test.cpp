// Inputs that once broke a fuzz target (a crash, a hang, an outsized error or
// allocation), replayed through the same target bodies in the normal suite.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fuzz/targets.h"

namespace {

using Target = int (*)(const uint8_t*, size_t);

// The input is a std::string and not a C string because several inputs contain NUL bytes, which
// would end a C string early.
struct Case {
  const char* what;
  Target target;
  std::string input;
};

// Reserves the full size first, as some cases ask for hundreds of thousands of copies.
std::string repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// Puts one selector byte in front of the body. The callers pass small numbers, not digit
// characters: type 0 is a NUL byte.
std::string tableOf(char type, std::string body) { return std::string(1, type) + body; }

// The first part of a PillResolution input. The cases add one NUL byte and then the value to
// resolve. The second name begins with a brace, so it can meet the brace runs in those values.
const std::string kPills = R"([{"name":"a","label":"A"},{"name":"{a","label":"B"}])";

TEST(FuzzRegressionTest, FindingsStayFixed) {
  // The sizes matter, because slow or outsized handling shows only on long input: 2 << 20 is 2 MiB
  // of text in a string that is never closed.
  const Case cases[] = {
      {"brace runs in a value", fuzz::PillResolution,
       kPills + std::string(1, '\0') + repeat("{{", 300000) + "a}}" + repeat("{", 1001) + "}}"},
      {"brace runs without a close", fuzz::PillResolution, kPills + std::string(1, '\0') + repeat("{{}", 200000)},
      {"pill names with bytes above 0x7f", fuzz::PillResolution,
       R"([{"name":"Createent","label":"T"},{"name":"â", "label":"g"}])" + std::string(1, '\0') +
           "{{Createent}}Upd_1.currnt}}"},
      {"many tiny rows", fuzz::TableAnswer, tableOf(0, R"({"result":[)" + repeat("{},", 150000) + "{}]}")},
      {"a lone surrogate", fuzz::TableAnswer, tableOf(3, R"({"result":[{"name":"\udcff","values":"\ud800"}]})")},
      {"a body broken off in a long string", fuzz::TableAnswer,
       tableOf(5, R"({"result":[{"name":")" + std::string(2 << 20, 'x'))},
      {"a number too large for a double", fuzz::TableAnswer, tableOf(10, R"({"result":)" + repeat("8", 2000) + "0.5}")},
      {"a processflow answer broken off in a long string", fuzz::ProcessFlowAnswer,
       R"({"result":{"data":{"name":")" + std::string(2 << 20, 'x')},
      {"a lone surrogate in a processflow answer", fuzz::ProcessFlowAnswer,
       R"({"result":{"data":{"name":"\udfff\ud800"}}})"},
      {"a label cache broken off in a long string", fuzz::LabelCache, R"([{"name":")" + std::string(2 << 20, 'x')},
      {"stored values of braces", fuzz::StepValues,
       "\x01" + std::string(R"([{"name":"n","value":")") + repeat("{{", 100000) + R"("}])"},
      {"stored values with a lone surrogate", fuzz::StepValues,
       "\x01" + std::string(R"({"inputs":[{"name":"n","value":"\udcff"}]})")},
      {"stored values followed by NUL bytes", fuzz::StepValues,
       "\x01" + std::string(R"({"inputs":[{"name":"n","value":"v"}]})") + std::string(8, '\0') + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Returning at all is the main check, since a crash or hang would never reach the comparison.
    // The length is passed along so that NUL bytes inside the input are kept.
    EXPECT_EQ(c.target(reinterpret_cast<const uint8_t*>(c.input.data()), c.input.size()), 0);
  }
}

}  // namespace
