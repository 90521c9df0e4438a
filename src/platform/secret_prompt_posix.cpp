#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/secret_prompt.h"

namespace platform {

namespace {

constexpr char kCtrlC = 0x03, kCtrlD = 0x04, kBackspace = 0x08, kCtrlU = 0x15, kDelete = 0x7f;

// Puts the terminal in non-canonical mode without echo and without signal
// keys, and restores the saved settings when it goes out of scope. Ctrl+C is
// then read as a byte, so a cancelled prompt still restores echo.
class QuietTerminal {
 public:
  QuietTerminal() {
    if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    quiet.c_cc[VMIN] = 1;
    quiet.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~QuietTerminal() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  QuietTerminal(const QuietTerminal&) = delete;
  QuietTerminal& operator=(const QuietTerminal&) = delete;
  bool active() const { return active_; }

 private:
  termios saved_{};
  bool active_ = false;
};

// Drops the last UTF-8 character of `s`.
void dropLastCharacter(std::string& s) {
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s.back());
    s.pop_back();
    if ((c & 0xC0) != 0x80) return;
  }
}

}  // namespace

bool StdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }

std::optional<std::string> ReadSecretLine(const std::function<void()>& showPrompt) {
  if (!StdinIsTerminal()) return std::nullopt;
  QuietTerminal terminal;
  if (!terminal.active()) return std::nullopt;
  showPrompt();
  std::string line;
  while (true) {
    char c = 0;
    const ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    switch (c) {
      case '\n':
      case '\r': return line;
      case kCtrlC: return std::nullopt;
      case kCtrlD:
        if (line.empty()) return std::nullopt;
        return line;
      case kBackspace:
      case kDelete: dropLastCharacter(line); break;
      case kCtrlU: line.clear(); break;
      default: line.push_back(c);
    }
  }
}

}  // namespace platform
