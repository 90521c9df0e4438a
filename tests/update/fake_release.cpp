// A stand-in release for the self-update tests on Windows, where a release has
// to be a real program. What it does when started is read from a trailer that
// the test appends to its file: after a line "#release", one "key=value" a
// line, with "\n" written as "\\n" in values:
//   marker=PATH   create this (empty) file
//   out=TEXT      write TEXT to standard output
//   err=TEXT      write TEXT to standard error
//   exit=N        end with exit code N (default 0)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Only the C library and the Windows API, so the program stays small: the
// tests append to it and keep the whole under their download limits.
namespace {

std::string unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

std::string readSelf() {
  wchar_t self[32768];
  const DWORD n = GetModuleFileNameW(nullptr, self, 32768);
  if (n == 0 || n >= 32768) return std::string();
  HANDLE h = CreateFileW(self, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return std::string();
  std::string data;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) data.append(buf, got);
  CloseHandle(h);
  return data;
}

void touch(const std::string& path) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, path.data(), static_cast<int>(path.size()), wide.data(), n);
  HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
}

}  // namespace

int main() {
  const std::string text = readSelf();
  const size_t start = text.rfind("\n#release\n");
  if (start == std::string::npos) return 121;
  int code = 0;
  size_t pos = start + 10;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const std::string value = unescape(line.substr(eq + 1));
    if (key == "marker") {
      touch(value);
    } else if (key == "out" || key == "err") {
      FILE* stream = key == "out" ? stdout : stderr;
      std::fwrite(value.data(), 1, value.size(), stream);
      std::fflush(stream);
    } else if (key == "exit") {
      code = std::atoi(value.c_str());
    }
  }
  return code;
}
