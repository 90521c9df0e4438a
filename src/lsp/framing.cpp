#include "lsp/framing.h"

#include <charconv>

namespace lsp {

namespace {

constexpr std::string_view kContentLength = "content-length:";

// One header line without its "\r\n" (or "\n"); false when the stream ended
// first or the line is longer than any header.
bool readHeaderLine(std::istream& in, std::string& line, bool& sawAnything) {
  line.clear();
  for (;;) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) return false;
    sawAnything = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return true;
    }
    if (line.size() >= kMaxHeaderLine) return false;
    line.push_back(static_cast<char>(c));
  }
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

// The number of a Content-Length header's value; false when it is not one.
bool parseLength(std::string_view value, size_t& length) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  if (value.empty()) return false;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
  return ec == std::errc() && end == value.data() + value.size();
}

Frame broken(std::string why) {
  Frame f;
  f.kind = FrameKind::Broken;
  f.body = std::move(why);
  return f;
}

}  // namespace

Frame ReadFrame(std::istream& in, size_t maxBytes) {
  std::string line;
  bool sawAnything = false;
  bool haveLength = false;
  size_t length = 0;
  for (;;) {
    if (!readHeaderLine(in, line, sawAnything)) {
      if (!sawAnything) return Frame{};
      return broken(line.size() >= kMaxHeaderLine ? "a header line is too long" : "the input ended inside a header");
    }
    if (line.empty()) {
      // Blank lines between messages are tolerated; an empty line ends a header.
      if (!haveLength) {
        sawAnything = false;
        continue;
      }
      break;
    }
    if (startsWithIgnoringCase(line, kContentLength)) {
      if (!parseLength(std::string_view(line).substr(kContentLength.size()), length)) {
        return broken("Content-Length is not a number");
      }
      haveLength = true;
    }
  }
  Frame f;
  f.length = length;
  if (length > maxBytes) {
    // Read past it in pieces, so a huge message costs no memory.
    char skip[65536];
    size_t left = length;
    while (left > 0) {
      const auto want = static_cast<std::streamsize>(left < sizeof skip ? left : sizeof skip);
      in.read(skip, want);
      if (in.gcount() != want) return broken("the input ended inside a message");
      left -= static_cast<size_t>(want);
    }
    f.kind = FrameKind::TooLarge;
    return f;
  }
  f.body.resize(length);
  in.read(f.body.data(), static_cast<std::streamsize>(length));
  if (static_cast<size_t>(in.gcount()) != length) return broken("the input ended inside a message");
  f.kind = FrameKind::Message;
  return f;
}

bool WriteFrame(std::ostream& out, std::string_view body) {
  out << "Content-Length: " << body.size() << "\r\n\r\n";
  out.write(body.data(), static_cast<std::streamsize>(body.size()));
  out.flush();
  return out.good();
}

}  // namespace lsp
