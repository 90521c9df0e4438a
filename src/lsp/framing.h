#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

namespace lsp {

// The largest message body read. A document as large as a definition may
// be, written as a JSON string, grows by its escapes: four times leaves room
// for a text that is mostly quotes and backslashes.
constexpr size_t kMaxMessageBytes = 4 * 10485760 + 65536;
// The longest header line; real clients write about forty characters.
constexpr size_t kMaxHeaderLine = 4096;

// What one read of the stream gave.
enum class FrameKind {
  Message,   // `body` holds one message
  TooLarge,  // a message longer than the bound, skipped unread
  End,       // the stream ended between messages
  Broken,    // a header that cannot be read, or the stream ended inside a message
};

struct Frame {
  FrameKind kind = FrameKind::End;
  std::string body;   // the message (Message); why the stream is unreadable (Broken)
  size_t length = 0;  // the Content-Length given (Message, TooLarge)
};

// Reads one message: header lines ("Content-Length: N", any others ignored)
// ended by an empty line, then N bytes of body. A message over `maxBytes` is
// read past without being kept, so the stream stays in step.
Frame ReadFrame(std::istream& in, size_t maxBytes = kMaxMessageBytes);

// Writes `body` as one message and flushes; false when the stream failed.
bool WriteFrame(std::ostream& out, std::string_view body);

}  // namespace lsp
