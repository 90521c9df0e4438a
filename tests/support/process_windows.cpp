// Running the built binary as a separate process on Windows: the counterparts
// of the fork/exec helpers in test_support.cpp.

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "platform/os.h"
#include "platform/windows_text.h"
#include "support/test_support.h"

namespace testsupport {

namespace {

std::wstring commandLine(const std::vector<std::string>& args) {
  return platform::WindowsCommandLine(TAVRINE_BINARY, args);
}

// This process's environment with the words of `prefix` applied as a shell
// would: "NAME=value" sets (an empty value removes), "env -u NAME" removes.
// As a block for CreateProcessW.
std::wstring environmentBlock(const std::string& prefix) {
  std::map<std::wstring, std::wstring> vars;
  if (wchar_t* env = GetEnvironmentStringsW()) {
    for (const wchar_t* p = env; *p != L'\0'; p += wcslen(p) + 1) {
      const std::wstring entry(p);
      const size_t eq = entry.find(L'=', 1);
      if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(env);
  }
  size_t pos = 0;
  while (pos < prefix.size()) {
    const size_t end = prefix.find(' ', pos);
    const std::string word = prefix.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? prefix.size() : end + 1;
    if (word == "-u") {
      const size_t next = prefix.find(' ', pos);
      vars.erase(platform::Widen(prefix.substr(pos, next == std::string::npos ? std::string::npos : next - pos)));
      pos = next == std::string::npos ? prefix.size() : next + 1;
      continue;
    }
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;  // "env"
    const std::wstring name = platform::Widen(word.substr(0, eq));
    const std::wstring value = platform::Widen(word.substr(eq + 1));
    if (value.empty()) {
      vars.erase(name);
    } else {
      vars[name] = value;
    }
  }
  std::wstring block;
  for (const auto& [name, value] : vars) block += name + L"=" + value + L'\0';
  block.push_back(L'\0');
  return block;
}

std::string tempPath(const char* prefix) {
  std::error_code ec;
  platform::File f = platform::File::CreateTemp("", prefix, ".txt", ec);
  return f.Path();
}

HANDLE inheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
  return CreateFileW(platform::Widen(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts the binary with standard input empty and the two output streams in
// files; nullptr when it cannot be started.
HANDLE start(const std::vector<std::string>& args, const std::string& envPrefix, const std::string& outPath,
             const std::string& errPath, DWORD flags, DWORD* processId) {
  HANDLE in = inheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE out = inheritableFile(outPath, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE err = inheritableFile(errPath, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = commandLine(args);
  std::wstring env = environmentBlock(envPrefix);
  const BOOL ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, flags | CREATE_UNICODE_ENVIRONMENT,
                                 env.data(), nullptr, &si, &pi);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!ok) return nullptr;
  CloseHandle(pi.hThread);
  *processId = pi.dwProcessId;
  return pi.hProcess;
}

}  // namespace

RunResult RunBinary(const std::vector<std::string>& args, const std::string& envPrefix) {
  RunResult r;
  const std::string outPath = tempPath("tavrine-test-out-");
  const std::string errPath = tempPath("tavrine-test-err-");
  DWORD id = 0;
  if (HANDLE p = start(args, envPrefix, outPath, errPath, 0, &id)) {
    WaitForSingleObject(p, INFINITE);
    DWORD code = 0;
    r.code = GetExitCodeProcess(p, &code) ? static_cast<int>(code) : -1;
    CloseHandle(p);
  } else {
    r.code = -1;
  }
  r.out = ReadFile(outPath);
  r.err = ReadFile(errPath);
  std::remove(outPath.c_str());
  std::remove(errPath.c_str());
  return r;
}

BinaryProcess::BinaryProcess(const std::vector<std::string>& args) {
  outPath_ = tempPath("tavrine-proc-out-");
  errPath_ = tempPath("tavrine-proc-err-");
  // Console events travel only between processes that share a console; a test
  // program run without one (under ctest) opens its own for its children.
  static const bool console = AllocConsole() != 0 || GetLastError() == ERROR_ACCESS_DENIED;
  (void)console;
  DWORD id = 0;
  // A process group of its own, so that Ctrl+Break reaches it and not us.
  process_ = start(args, "", outPath_, errPath_, CREATE_NEW_PROCESS_GROUP, &id);
  processId_ = id;
}

BinaryProcess::~BinaryProcess() {
  if (process_ != nullptr) {
    TerminateProcess(process_, 1);
    WaitForSingleObject(process_, INFINITE);
    CloseHandle(process_);
  }
  std::remove(outPath_.c_str());
  std::remove(errPath_.c_str());
}

bool BinaryProcess::Signal(int) const {
  return process_ != nullptr && GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, processId_) != 0;
}

std::optional<int> BinaryProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (process_ == nullptr) return std::nullopt;
  if (WaitForSingleObject(process_, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code = 0;
  const BOOL ok = GetExitCodeProcess(process_, &code);
  CloseHandle(process_);
  process_ = nullptr;
  if (!ok) return std::nullopt;
  return static_cast<int>(code);
}

}  // namespace testsupport
