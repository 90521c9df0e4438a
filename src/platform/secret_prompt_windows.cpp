/*
 * Reads a password line from the Windows console by changing the input mode, gathering UTF-16
 * chunks until a newline, putting the saved mode back and converting the text to UTF-8.
 */
#include <windows.h>

#include "platform/secret_prompt.h"

namespace platform {

bool StdinIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::optional<std::string> ReadSecretLine(const std::function<void()>& showPrompt) {
  const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (!GetConsoleMode(in, &saved)) return std::nullopt;
  // Line input without echo; the saved mode comes back on every path.
  if (!SetConsoleMode(in, (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT)) {
    return std::nullopt;
  }
  showPrompt();
  std::wstring wide;
  bool ok = true;
  while (true) {
    wchar_t buf[256];
    DWORD got = 0;
    if (!ReadConsoleW(in, buf, 256, &got, nullptr) || got == 0) {
      ok = false;  // end of input, or Ctrl+C aborted the read
      break;
    }
    // A line may be longer than the 256-unit buffer, so chunks are joined until one ends in a
    // newline.
    wide.append(buf, got);
    if (!wide.empty() && wide.back() == L'\n') break;
  }
  SetConsoleMode(in, saved);
  if (!ok) return std::nullopt;
  while (!wide.empty() && (wide.back() == L'\n' || wide.back() == L'\r')) wide.pop_back();
  // Just pressing Enter gives an empty string, which differs from no value; converting zero
  // characters would also count as an error.
  if (wide.empty()) return std::string();
  // The first call only measures: "é" is one UTF-16 unit but needs 2 bytes.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string line(static_cast<size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), line.data(), size, nullptr, nullptr);
  }
  return line;
}

}  // namespace platform
