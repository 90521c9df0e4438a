// Messages framed by their Content-Length: read whole, or refused without
// losing step with the stream.
#include "lsp/framing.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using lsp::FrameKind;

// One input and what reading it frame by frame must give. bodies has an entry for each Message and
// TooLarge frame, an empty one for the latter; End and Broken take none.
struct FrameCase {
  const char* name;
  std::string input;
  std::vector<FrameKind> kinds;  // the frames read in turn
  std::vector<std::string> bodies;
};

TEST(FramingTest, ReadsMessagesAndRefusesWhatItCannot) {
  const std::vector<FrameCase> cases{
      {"one", "Content-Length: 2\r\n\r\n{}", {FrameKind::Message, FrameKind::End}, {"{}"}},
      {"two in a row",
       "Content-Length: 2\r\n\r\n{}Content-Length: 3\r\n\r\n[1]",
       {FrameKind::Message, FrameKind::Message, FrameKind::End},
       {"{}", "[1]"}},
      {"other headers and letter case",
       "content-length:  4 \r\nContent-Type: application/vscode-jsonrpc; charset=utf-8\r\n\r\nnull",
       {FrameKind::Message, FrameKind::End},
       {"null"}},
      {"bare line feeds", "Content-Length: 1\n\n1", {FrameKind::Message, FrameKind::End}, {"1"}},
      {"too large, then the next",
       "Content-Length: 11\r\n\r\n01234567890Content-Length: 1\r\n\r\n7",
       {FrameKind::TooLarge, FrameKind::Message, FrameKind::End},
       {"", "7"}},
      {"no number", "Content-Length: ten\r\n\r\n", {FrameKind::Broken}, {}},
      {"negative", "Content-Length: -1\r\n\r\n", {FrameKind::Broken}, {}},
      {"ends in the body", "Content-Length: 5\r\n\r\nab", {FrameKind::Broken}, {}},
      {"ends in the header", "Content-Length: 5\r\n", {FrameKind::Broken}, {}},
      {"nothing", "", {FrameKind::End}, {}},
      {"a header line without end", "X-" + std::string(lsp::kMaxHeaderLine + 10, 'a'), {FrameKind::Broken}, {}},
  };
  for (const auto& c : cases) {
    // One stream serves the whole case, so a frame that reads too little or too much spoils the
    // next one.
    std::istringstream in(c.input);
    size_t bodyIndex = 0;
    for (const FrameKind want : c.kinds) {
      // The small limit lets a body of 11 bytes count as too large. Its bytes must still be
      // skipped, or the next header would be looked for inside them.
      const lsp::Frame f = lsp::ReadFrame(in, /*maxBytes=*/10);
      // Stops at the first wrong kind, since the frames after it would be out of step anyway.
      ASSERT_EQ(f.kind, want) << c.name;
      if (want == FrameKind::Message || want == FrameKind::TooLarge) {
        // Guards the index below against a table row with too few bodies.
        ASSERT_LT(bodyIndex, c.bodies.size()) << c.name;
        EXPECT_EQ(f.body, c.bodies[bodyIndex++]) << c.name;
      }
    }
  }
}

// The é is one character but two bytes, so the body has nine characters and the header must say
// 10.
TEST(FramingTest, WritesCountedBytes) {
  std::ostringstream out;
  ASSERT_TRUE(lsp::WriteFrame(out, "{\"a\":\"\xc3\xa9\"}"));
  EXPECT_EQ(out.str(), "Content-Length: 10\r\n\r\n{\"a\":\"\xc3\xa9\"}");
}

}  // namespace
