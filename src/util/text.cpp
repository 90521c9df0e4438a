/*
 * Reads and rewrites text that should be UTF-8 but may hold stray bytes. Trimming, lower-casing,
 * quoting and control escaping step through the input with DecodeRune, advancing by the length it
 * sets, and treat its -1 as a one-byte item to keep or escape, not to drop. Quote and the control
 * escapers share appendEscape but differ in what they hand to it. Cutting, splitting, joining and
 * integer parsing work on plain bytes.
 */
#include "util/text.h"

#include <utf8proc.h>

#include <charconv>
#include <cstdio>

namespace util {

int32_t DecodeRune(std::string_view s, size_t i, size_t& len) {
  utf8proc_int32_t cp = -1;
  const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                                  static_cast<utf8proc_ssize_t>(s.size() - i), &cp);
  // utf8proc returns a negative code for an invalid sequence and 0 for no input; a length of 1
  // lets the scanning loops move on.
  if (n <= 0) {
    len = 1;
    return -1;
  }
  len = static_cast<size_t>(n);
  return cp;
}

void AppendRune(std::string& out, int32_t cp) {
  utf8proc_uint8_t buf[4];
  const auto n = utf8proc_encode_char(cp, buf);
  out.append(reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
}

bool IsUnicodeSpace(int32_t cp) {
  // Tab to carriage return and U+0085 have the control category, so the category test below would
  // miss them.
  if ((cp >= 0x09 && cp <= 0x0D) || cp == 0x85) return true;
  if (cp < 0) return false;
  const auto cat = utf8proc_category(cp);
  return cat == UTF8PROC_CATEGORY_ZS || cat == UTF8PROC_CATEGORY_ZL || cat == UTF8PROC_CATEGORY_ZP;
}

std::string_view TrimSpace(std::string_view s) {
  // Walk forward once: the result runs from the first to the last code point
  // that is not white space.
  size_t first = std::string_view::npos;
  // One past the end of the last such code point: " a b " gives first 1 and last 4, hence "a b".
  // An invalid byte is not white space, so it is kept.
  size_t last = 0;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeRune(s, i, len);
    if (!IsUnicodeSpace(cp)) {
      if (first == std::string_view::npos) first = i;
      last = i + len;
    }
    i += len;
  }
  if (first == std::string_view::npos) return {};
  return s.substr(first, last - first);
}

std::string ToLower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeRune(s, i, len);
    // A byte that is not UTF-8 has no code point to encode, so it is copied unchanged.
    if (cp < 0) {
      out.push_back(s[i]);
    } else if (cp < 0x80) {
      out.push_back(static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp + 32 : cp));
    } else {
      AppendRune(out, utf8proc_tolower(cp));
    }
    i += len;
  }
  return out;
}

namespace {
bool isPrintable(int32_t cp) {
  if (cp == ' ') return true;
  switch (utf8proc_category(cp)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
    case UTF8PROC_CATEGORY_ME:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_PC:
    case UTF8PROC_CATEGORY_PD:
    case UTF8PROC_CATEGORY_PS:
    case UTF8PROC_CATEGORY_PE:
    case UTF8PROC_CATEGORY_PI:
    case UTF8PROC_CATEGORY_PF:
    case UTF8PROC_CATEGORY_PO:
    case UTF8PROC_CATEGORY_SM:
    case UTF8PROC_CATEGORY_SC:
    case UTF8PROC_CATEGORY_SK:
    case UTF8PROC_CATEGORY_SO: return true;
    default: return false;
  }
}

bool isControl(int32_t cp) { return cp < 0x20 || (cp >= 0x7f && cp < 0xa0); }

// Appends the backslash escape of a non-printable code point, or of the byte
// `raw` when the input was not UTF-8 there (cp < 0).
void appendEscape(std::string& out, int32_t cp, unsigned char raw) {
  char buf[16];
  switch (cp) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (cp < 0) {
    std::snprintf(buf, sizeof buf, "\\x%02x", raw);
  } else if (cp < ' ' || cp == 0x7f) {
    std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(cp));
  } else if (cp < 0x10000) {
    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
  } else {
    std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(cp));
  }
  out += buf;
}

std::string escapeControls(std::string_view s, bool keepLines) {
  std::string out;
  out.reserve(s.size());
  // DEL is left out so that it reaches the escape below; a backslash is let through, so the result
  // cannot be decoded back without ambiguity.
  auto plainASCII = [keepLines](unsigned char c) { return (c >= 0x20 && c < 0x7f) || (keepLines && c == '\n'); };
  for (size_t i = 0; i < s.size();) {
    // A run of printable ASCII goes in one piece.
    size_t end = i;
    while (end < s.size() && plainASCII(static_cast<unsigned char>(s[end]))) ++end;
    if (end > i) {
      out.append(s.data() + i, end - i);
      i = end;
      continue;
    }
    size_t len = 0;
    const int32_t cp = DecodeRune(s, i, len);
    if ((cp < 0 || isControl(cp)) && !(keepLines && cp == '\n')) {
      appendEscape(out, cp, static_cast<unsigned char>(s[i]));
    } else {
      out.append(s.substr(i, len));
    }
    i += len;
  }
  return out;
}
}  // namespace

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = DecodeRune(s, i, len);
    if (cp == '"' || cp == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(cp));
    } else if (cp >= 0 && isPrintable(cp)) {
      out.append(s.substr(i, len));
    } else {
      appendEscape(out, cp, static_cast<unsigned char>(s[i]));
    }
    i += len;
  }
  out.push_back('"');
  return out;
}

std::string EscapeControls(std::string_view s) { return escapeControls(s, false); }
std::string EscapeControlsKeepLines(std::string_view s) { return escapeControls(s, true); }

std::string CutWithEllipsis(std::string_view s, size_t limit) {
  // The limit does not count the dots: with limit 5, "abcdefg" becomes "abcde...", 8 bytes.
  if (s.size() <= limit) return std::string(s);
  return std::string(s.substr(0, limit)) + "...";
}

// The parts are views into `s`, whose text must outlive them. "a,,b" gives "a", "" and "b", and an
// empty `s` gives one empty part. `sep` must not be empty, or `start` would never advance.
std::vector<std::string_view> Split(std::string_view s, std::string_view sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t p = s.find(sep, start);
    if (p == std::string_view::npos) {
      parts.push_back(s.substr(start));
      return parts;
    }
    parts.push_back(s.substr(start, p - start));
    start = p + sep.size();
  }
}

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view s, std::string_view suffix) {
  // The size test comes first because the subtraction would wrap for a shorter `s` and substr
  // would throw.
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

bool ParseInt64(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  size_t i = 0;
  if (s[0] == '+') {
    i = 1;
    // from_chars takes a minus but no plus, so the plus is skipped here; without this test "+-5"
    // would read as -5.
    if (s.size() == 1 || s[1] == '-' || s[1] == '+') return false;
  }
  int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
  // Stopping before the end means trailing text, as in "12x"; `out` stays untouched on failure.
  if (ec != std::errc() || ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

int64_t ParseInt64OrZero(std::string_view s) {
  int64_t v = 0;
  return ParseInt64(s, v) ? v : 0;
}

}  // namespace util
