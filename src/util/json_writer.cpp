/*
 * Writes JSON text piece by piece as the caller names it, placing commas, line breaks and escapes
 * itself. Everything is appended to out_, which is either the caller's string or the writer's own
 * buffer on its way to a stream. Each key and value first passes through beforeValue, which uses
 * the stack of open levels to decide on a separator and empties a full buffer. The caller must
 * pair each begin with its end and follow each key with one value, since nothing here checks that
 * order.
 */
#include "util/json_writer.h"
#include "util/json_writer_detail.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "util/text.h"

namespace util {

namespace {

// The bytes a JSON string holds as they are: printable ASCII but for the
// quote, the backslash, "<", ">" and "&".
constexpr std::array<bool, 256> kPlainJsonBytes = [] {
  std::array<bool, 256> t{};
  // Bytes from 0x80 up stay false, which sends them to the UTF-8 decoding in AppendJsonString.
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  return t;
}();

}  // namespace

void AppendJsonString(std::string& out, std::string_view s) {
  static const char kHex[] = "0123456789abcdef";
  out.push_back('"');
  auto plain = [](unsigned char c) { return kPlainJsonBytes[c]; };
  for (size_t i = 0; i < s.size();) {
    // A run of bytes written as they are goes in one piece.
    size_t end = i;
    while (end < s.size() && plain(static_cast<unsigned char>(s[end]))) ++end;
    if (end > i) {
      out.append(s.data() + i, end - i);
      i = end;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '<':
        case '>':
        case '&':
        default:
          if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            out += "\\u00";
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
          } else {
            out.push_back(static_cast<char>(c));
          }
      }
      ++i;
      continue;
    }
    size_t len = 0;
    // A negative result marks invalid UTF-8. The loop moves on by `len`, so it must be above zero
    // in that case too.
    const int32_t cp = DecodeRune(s, i, len);
    if (cp < 0) {
      out += "\\ufffd";
    } else if (cp == 0x2028) {
      out += "\\u2028";
    } else if (cp == 0x2029) {
      out += "\\u2029";
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  out.push_back('"');
}

std::string detail::formatJsonNumber(double v) {
  // JSON has no spelling for NaN or infinity.
  if (!std::isfinite(v)) return "null";
  char buf[64];
  const double a = std::fabs(v);
  // Fixed notation is kept to a range whose digits fit in `buf`. Outside it, 1e-7 comes out as
  // "1e-07" and is trimmed to "1e-7", while "1e-10" has no zero to drop. Zero is let through to
  // the fixed form.
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string s(buf, p);
    // Shorten "e-07" to "e-7" and "e+21" keeps its sign, as JSON writers commonly do.
    const size_t e = s.find('e');
    if (e != std::string::npos && e + 2 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
    return s;
  }
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, p);
}

std::string JsonErrorObject(std::string_view message) {
  std::string out;
  JsonWriter w(out);
  w.BeginObject();
  w.Key("error");
  w.String(message);
  w.EndObject();
  return out;
}

void JsonWriter::newline(size_t depth) {
  if (indent_ == 0) return;
  static constexpr std::string_view kBreak = "\n                                                                ";
  size_t spaces = depth * static_cast<size_t>(indent_);
  // The constant covers common depths in one append together with the line break; only deeper
  // indents need the second append.
  const size_t first = std::min(spaces, kBreak.size() - 1);
  out_.append(kBreak.data(), first + 1);
  if (spaces > first) out_.append(spaces - first, ' ');
}

namespace {
// Buffered output is handed to the sink in pieces of about this size.
constexpr size_t kFlushThreshold = 1 << 16;
}  // namespace

void JsonWriter::Flush() {
  // Without a sink, out_ is the caller's finished text and must not be cleared.
  if (sink_ == nullptr || out_.empty()) return;
  sink_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
  out_.clear();
}

void JsonWriter::beforeValue() {
  // The size is tested only between values, so one long string is buffered whole, however far it
  // exceeds the threshold.
  if (sink_ != nullptr && out_.size() >= kFlushThreshold) Flush();
  // The key has already written the comma and the indent and counted the member, so its value adds
  // nothing.
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& l = stack_.back();
  if (l.count++ > 0) out_.push_back(',');
  newline(stack_.size());
}

void JsonWriter::open(char c, bool isObject) {
  beforeValue();
  out_.push_back(c);
  stack_.push_back(Level{isObject});
}

void JsonWriter::close(char c) {
  // An empty object or array closes on the same line, as {} or []. There must be an open level,
  // since back() needs a non-empty stack.
  const bool hadMembers = stack_.back().count > 0;
  stack_.pop_back();
  if (hadMembers) newline(stack_.size());
  out_.push_back(c);
}

void JsonWriter::Key(std::string_view key) {
  beforeValue();
  AppendJsonString(out_, key);
  out_ += indent_ > 0 ? ": " : ":";
  afterKey_ = true;
}

void JsonWriter::String(std::string_view s) {
  beforeValue();
  AppendJsonString(out_, s);
}

void JsonWriter::Int(int64_t v) {
  beforeValue();
  out_ += std::to_string(v);
}

void JsonWriter::Double(double v) {
  beforeValue();
  out_ += detail::formatJsonNumber(v);
}

void JsonWriter::Bool(bool v) {
  beforeValue();
  out_ += v ? "true" : "false";
}

void JsonWriter::Null() {
  beforeValue();
  out_ += "null";
}

}  // namespace util
