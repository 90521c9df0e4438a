#include "util/json_read.h"

#include <cstring>

#include "util/text.h"

namespace util {

namespace {
// The most digits of an overflowing number that its error message quotes.
constexpr size_t kMaxQuotedNumber = 40;

// Returns true when brackets outside strings nest deeper than `limit`.
bool nestsDeeperThan(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}
}  // namespace

std::string JsonExceptionMessage(const std::exception& e) {
  std::string msg = e.what();
  if (msg.rfind("[json.exception.", 0) == 0) {
    const size_t close = msg.find("] ");
    if (close != std::string::npos) msg.erase(0, close + 2);
  }
  // "...; last read: '<token text>'[; expected ...]": the token text can be as
  // long as the input. The message already names the line and column.
  if (const size_t lastRead = msg.find("; last read: '"); lastRead != std::string::npos) {
    msg.resize(lastRead);
  }
  // "number overflow parsing '<number text>'" quotes a number of any length.
  constexpr std::string_view kOverflow = "number overflow parsing '";
  if (StartsWith(msg, kOverflow) && msg.size() > kOverflow.size() + kMaxQuotedNumber + 1) {
    msg = CutWithEllipsis(msg, kOverflow.size() + kMaxQuotedNumber) + "'";
  }
  return msg;
}

namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The UTF-16 code unit of a "\uXXXX" escape starting at text[i], or -1.
int escapedUnit(std::string_view text, size_t i) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return -1;
  int unit = 0;
  for (size_t k = i + 2; k < i + 6; ++k) {
    const int d = hexDigit(text[k]);
    if (d < 0) return -1;
    unit = unit * 16 + d;
  }
  return unit;
}
}  // namespace

namespace {
// Whether some backslash in `text`, in a string or not, starts "\\ud" or
// "\\uD": without one there is no surrogate escape to look at.
bool mayHoldSurrogateEscape(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end) {
    p = static_cast<const char*>(std::memchr(p, '\\', static_cast<size_t>(end - p)));
    if (p == nullptr || end - p < 3) return false;
    if (p[1] == 'u' && (p[2] == 'd' || p[2] == 'D')) return true;
    ++p;
  }
  return false;
}
}  // namespace

std::optional<std::string> RepairLoneSurrogates(std::string_view text) {
  std::optional<std::string> fixed;
  if (!mayHoldSurrogateEscape(text)) return fixed;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!inString) {
      inString = c == '"';
      continue;
    }
    if (c == '"') {
      inString = false;
      continue;
    }
    if (c != '\\') continue;
    const int unit = escapedUnit(text, i);
    if (unit < 0xD800 || unit > 0xDFFF) {
      ++i;  // any other escape: skip the escaped character
      continue;
    }
    if (unit <= 0xDBFF) {
      const int low = escapedUnit(text, i + 6);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 11;  // a proper pair
        continue;
      }
    }
    if (!fixed) fixed.emplace(text);
    fixed->replace(i, 6, "\\ufffd");
    i += 5;
  }
  return fixed;
}

Result<nlohmann::json> ParseJson(std::string_view text) {
  if (nestsDeeperThan(text, kMaxJsonDepth)) {
    return Error("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }
  const std::optional<std::string> repaired = RepairLoneSurrogates(text);
  if (repaired) text = *repaired;
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Error(JsonExceptionMessage(e));
  }
}

namespace {
// Compares ASCII letters without case; other bytes must match exactly.
bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool isAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}
}  // namespace

bool NameEqualsIgnoringCase(std::string_view name, std::string_view key) {
  if (isAscii(key) && isAscii(name)) return asciiEqualFold(name, key);
  return ToLower(name) == ToLower(key);
}

const nlohmann::json* FindMemberCI(const nlohmann::json& obj, std::string_view key) {
  auto it = obj.find(key);
  if (it != obj.end()) return &*it;
  const bool asciiKey = isAscii(key);
  std::string lowered;
  for (auto m = obj.begin(); m != obj.end(); ++m) {
    const std::string& name = m.key();
    if (asciiKey && isAscii(name)) {
      if (asciiEqualFold(name, key)) return &*m;
      continue;
    }
    if (lowered.empty()) lowered = ToLower(key);
    if (ToLower(name) == lowered) return &*m;
  }
  return nullptr;
}

}  // namespace util
