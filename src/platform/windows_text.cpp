/*
 * Converts between UTF-8 and UTF-16 with a measuring call followed by a filling call, and builds a
 * child's command line by widening and quoting each argument in turn.
 */
#include "platform/windows_text.h"

#include <windows.h>

namespace platform {

namespace {

// Backslashes are literal except before a double quote.
void appendQuotedArg(std::wstring& cmd, const std::wstring& arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    cmd += arg;
    return;
  }
  cmd.push_back(L'"');
  size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, each backslash is doubled and one more escapes the quote: a\"b becomes
    // "a\\\"b". Before other characters the run is copied as it is.
    cmd.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    cmd.push_back(c);
  }
  cmd.append(backslashes * 2, L'\\');
  cmd.push_back(L'"');
}

}  // namespace

std::wstring Widen(std::string_view s) {
  if (s.empty()) return std::wstring();
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view s) {
  if (s.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) {
    WideCharToMultiByte(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  }
  return out;
}

std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring cmd;
  appendQuotedArg(cmd, Widen(program));
  for (const auto& a : args) {
    cmd.push_back(L' ');
    appendQuotedArg(cmd, Widen(a));
  }
  return cmd;
}

}  // namespace platform
