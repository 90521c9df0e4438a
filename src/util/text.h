#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// Decodes the UTF-8 sequence at s[i]. Sets `len` to the bytes consumed (1 for
// an invalid byte) and returns the code point, or -1 for an invalid byte.
int32_t DecodeRune(std::string_view s, size_t i, size_t& len);
void AppendRune(std::string& out, int32_t cp);

// Unicode white space: categories Zs, Zl, Zp, U+0009 to U+000D and U+0085.
bool IsUnicodeSpace(int32_t cp);
std::string_view TrimSpace(std::string_view s);

// Simple one-to-one Unicode lower-case mapping of every code point.
std::string ToLower(std::string_view s);

// The text in double quotes with backslash escapes (the %q form).
std::string Quote(std::string_view s);

// The text made safe to show on a terminal: C0 and C1 control characters, DEL
// and bytes that are not UTF-8 are written as the escapes Quote uses ("\n",
// "\x1b", "\u009b"), so instance or document text cannot move the cursor or
// send escape sequences. Everything else, backslashes included, stays as it is.
std::string EscapeControls(std::string_view s);
// The same, but line feeds stay: for messages whose lines are laid out already.
std::string EscapeControlsKeepLines(std::string_view s);

// `s` when it is at most `limit` bytes long, else its first `limit` bytes and "...".
std::string CutWithEllipsis(std::string_view s, size_t limit);

std::vector<std::string_view> Split(std::string_view s, std::string_view sep);
std::string Join(const std::vector<std::string>& parts, std::string_view sep);
bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

// Reads a decimal integer with an optional sign; false when `s` is not one
// or does not fit in 64 bits.
bool ParseInt64(std::string_view s, int64_t& out);
// The same read, 0 when `s` is not such an integer.
int64_t ParseInt64OrZero(std::string_view s);

}  // namespace util
