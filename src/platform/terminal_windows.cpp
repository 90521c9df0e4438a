#include <windows.h>

#include "platform/terminal.h"

namespace platform {

namespace {
// The console behind a standard handle, or nullptr when it is a file, a pipe
// or absent (a GUI process has no standard handles at all).
HANDLE console(DWORD which) {
  HANDLE h = GetStdHandle(which);
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  DWORD mode = 0;
  // Only a console handle has a console mode; files and pipes fail here.
  if (GetConsoleMode(h, &mode) == 0) return nullptr;
  return h;
}
HANDLE stderrConsole() { return console(STD_ERROR_HANDLE); }
}  // namespace

bool StderrIsTerminal() { return stderrConsole() != nullptr; }
bool StdoutIsTerminal() { return console(STD_OUTPUT_HANDLE) != nullptr; }

int StderrColumns() {
  HANDLE h = stderrConsole();
  if (h == nullptr) return 0;
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (GetConsoleScreenBufferInfo(h, &info) == 0) return 0;
  // The visible window, not the (often much wider) screen buffer.
  const int width = static_cast<int>(info.srWindow.Right) - static_cast<int>(info.srWindow.Left) + 1;
  return width > 0 ? width : 0;
}

}  // namespace platform
