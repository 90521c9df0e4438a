#include "lsp/json_rpc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/json_read.h"

namespace {

// Pads a message past the length from which the fast reader is used.
std::string longMessage(const std::string& members) {
  return R"({"jsonrpc":"2.0","pad":")" + std::string(70 * 1024, 'p') + "\"," + members + "}";
}

// A long message reads as the ordinary reader reads it, also where the fast
// reader gives up (numbers beyond 64 bits, lone surrogates, deep nesting) or
// the text is not JSON at all.
TEST(JsonRpcTest, LongMessagesReadAsTheOrdinaryReaderReadsThem) {
  const std::vector<std::string> cases{
      R"("id":7,"params":{"text":"a\u00e9\ud83d\ude00\n","n":-3,"u":18446744073709551615,"d":1.5,"b":true,"z":null})",
      R"("id":"x","dup":1,"dup":2,"list":[[],{},[1,[2]]])",
      R"("big":123456789012345678901234567890)",
      R"("lone":"\ud800")",
      R"("deep":)" + std::string(5000, '[') + std::string(5000, ']'),
      R"("broken":[1,2)",
  };
  for (const auto& members : cases) {
    const std::string text = longMessage(members);
    const auto fast = lsp::ReadMessage(text);
    const auto plain = util::ParseJson(text);
    ASSERT_EQ(fast.ok(), plain.ok()) << members;
    if (plain.ok()) {
      EXPECT_EQ(fast->dump(), plain->dump()) << members;
    } else {
      EXPECT_EQ(fast.error().message(), plain.error().message()) << members;
    }
  }
}

}  // namespace
