#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/console.h"
#include "platform/windows_text.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

namespace platform {

namespace {

// The console's settings as found, put back when the process ends.
struct SavedConsole {
  UINT outputCodePage = 0;  // 0: not changed
  HANDLE handles[2] = {nullptr, nullptr};
  DWORD modes[2] = {0, 0};
  bool color = true;
};
SavedConsole gSaved;
std::once_flag gPrepared;

void restoreConsole() {
  for (int i = 0; i < 2; ++i) {
    if (gSaved.handles[i] != nullptr) SetConsoleMode(gSaved.handles[i], gSaved.modes[i]);
  }
  if (gSaved.outputCodePage != 0) SetConsoleOutputCP(gSaved.outputCodePage);
}

HANDLE consoleHandle(DWORD which, DWORD* mode) {
  const HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  // Only a console has a console mode; files and pipes fail here.
  if (GetConsoleMode(h, mode) == 0) return nullptr;
  return h;
}

// Turns on escape sequences for the console behind `which`; false when it is a
// console that will not (before Windows 10). Files and pipes: true.
bool enableEscapes(int slot, DWORD which) {
  DWORD mode = 0;
  const HANDLE h = consoleHandle(which, &mode);
  if (h == nullptr || (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) == 0) return false;
  gSaved.handles[slot] = h;
  gSaved.modes[slot] = mode;
  return true;
}

// Writes UTF-8 text to a console as UTF-16, which shows every character
// whatever the console's code page. A character split between two writes is
// held back until the rest of it arrives.
long writeConsole(HANDLE h, const char* data, size_t size) {
  static std::string pending;
  std::string text = pending;
  text.append(data, size);
  pending.clear();
  size_t end = text.size();
  size_t lead = end;
  while (lead > 0 && end - lead < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
  if (lead > 0) {
    const unsigned char c = static_cast<unsigned char>(text[lead - 1]);
    const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (need > 1 && end - (lead - 1) < need) {
      pending = text.substr(lead - 1);
      end = lead - 1;
    }
  }
  const std::wstring wide = Widen(std::string_view(text.data(), end));
  const wchar_t* next = wide.data();
  size_t left = wide.size();
  while (left > 0) {
    const DWORD chunk = left > 8192 ? 8192 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (WriteConsoleW(h, next, chunk, &written, nullptr) == 0 || written == 0) {
      errno = EIO;
      return -1;
    }
    next += written;
    left -= written;
  }
  return static_cast<long>(size);
}

}  // namespace

void PrepareConsole() {
  std::call_once(gPrepared, [] {
    // "\n" stays "\n" in files and pipes, byte for byte as on other systems.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Standard input too: the language server's messages count their bytes.
    _setmode(_fileno(stdin), _O_BINARY);
    // Standard error is written as bytes; the console reads them as UTF-8.
    const UINT codePage = GetConsoleOutputCP();
    if (codePage != 0 && codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8) != 0) {
      gSaved.outputCodePage = codePage;
    }
    const bool out = enableEscapes(0, STD_OUTPUT_HANDLE);
    const bool err = enableEscapes(1, STD_ERROR_HANDLE);
    gSaved.color = out && err;
    std::atexit(restoreConsole);
  });
}

bool ConsoleShowsColor() {
  PrepareConsole();
  return gSaved.color;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> args;
  args.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) args.push_back(Narrow(std::wstring_view(wide[i], wcslen(wide[i]))));
  LocalFree(wide);
  return args;
}

std::string GetEnv(const std::string& name) {
  const std::wstring wideName = Widen(name);
  const DWORD n = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (n == 0) return std::string();
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(wideName.c_str(), value.data(), n);
  if (got == 0 || got >= n) return std::string();
  return Narrow(std::wstring_view(value.data(), got));
}

long WriteStdout(const char* data, size_t size) {
  DWORD mode = 0;
  if (const HANDLE console = consoleHandle(STD_OUTPUT_HANDLE, &mode)) return writeConsole(console, data, size);
  constexpr size_t kMaxChunk = 1u << 30;  // _write takes an unsigned int count
  return _write(1, data, static_cast<unsigned>(size < kMaxChunk ? size : kMaxChunk));
}

}  // namespace platform
