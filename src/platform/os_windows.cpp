/*
 * Provides the same services through the wide-character Windows API: paths go through Widen on the
 * way in, and names the system returns go through Narrow on the way out. Failures reach `ec` as
 * GetLastError codes in the system category, or as standard error values where the code detects
 * the condition itself. A File keeps its HANDLE as an integer, which its methods convert back
 * before use. Programs run with their output on an inherited pipe, which is read to its end before
 * the exit code is fetched.
 */
#include <malloc.h>
#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <random>

#include "platform/os.h"
#include "platform/windows_text.h"

namespace platform {

namespace {

// Call this before any other API call, such as CloseHandle, that could replace the thread's last
// error.
std::error_code lastError() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

std::string environment(const wchar_t* name) {
  // Without a buffer the call returns the size including the terminator, or 0 when the variable is
  // unset.
  const DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
  if (n == 0) return std::string();
  std::wstring value(n, L'\0');
  const DWORD got = GetEnvironmentVariableW(name, value.data(), n);
  // On success the count leaves out the terminator: "abc" gives n = 4 and got = 3. A count of n or
  // more means the value grew between the two calls, and it is then treated as unset.
  if (got == 0 || got >= n) return std::string();
  value.resize(got);
  return Narrow(value);
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

HANDLE toHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

}  // namespace

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  // Either slash counts as an ending here, so "C:/x/" gets no extra backslash.
  if (isSeparator(dir.back())) return dir + name;
  return dir + kPathSeparator + name;
}

std::string HomeDir(std::error_code& ec) {
  ec.clear();
  std::string home = environment(L"USERPROFILE");
  if (home.empty()) ec = std::make_error_code(std::errc::no_such_file_or_directory);
  return home;
}

std::string TempDir() {
  wchar_t buf[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 2, buf);
  // A result larger than the buffer is the size needed, not a length, so the buffer holds no path
  // then.
  if (n == 0 || n > MAX_PATH + 1) return ".";
  // The system ends this path with a backslash, which is stripped below, while the limit of 3
  // keeps a root such as "C:\" whole.
  std::string dir = Narrow(std::wstring_view(buf, n));
  while (dir.size() > 3 && isSeparator(dir.back())) dir.pop_back();
  return dir;
}

void MakePrivateDirs(const std::string& path, std::error_code& ec) {
  ec.clear();
  const std::wstring wide = Widen(path);
  const DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES) {
    if ((attrs & FILE_ATTRIBUTE_DIRECTORY) == 0) ec = std::make_error_code(std::errc::not_a_directory);
    return;
  }
  std::string trimmed = path;
  while (trimmed.size() > 1 && isSeparator(trimmed.back())) trimmed.pop_back();
  // For "C:\a\b" the separator is at 4, so "C:\a" is handled first; there it is at 2, after the
  // colon, and the recursion stops.
  const size_t sep = trimmed.find_last_of("\\/");
  // Stop at a drive root such as "C:\".
  if (sep != std::string::npos && sep > 0 && !(sep == 2 && trimmed[1] == ':')) {
    MakePrivateDirs(trimmed.substr(0, sep), ec);
    if (ec) return;
  }
  // Access on Windows follows the parent's ACL; the home directory is the user's own.
  if (!CreateDirectoryW(Widen(trimmed).c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    ec = lastError();
  }
}

void WritePrivateFile(const std::string& path, std::string_view data, std::error_code& ec) {
  File f = File::Create(path, 0600, ec);
  if (ec) return;
  f.Write(data, ec);
}

void SetPermissions(const std::string& path, unsigned mode, std::error_code& ec) {
  ec.clear();
  const std::wstring wide = Widen(path);
  // The current attributes are read first so that others, such as hidden, survive the change.
  DWORD attrs = GetFileAttributesW(wide.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    ec = lastError();
    return;
  }
  // 0200 is the owner's write bit: 0644 clears the read-only attribute and 0444 sets it.
  if ((mode & 0200) != 0) {
    attrs &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  } else {
    attrs |= FILE_ATTRIBUTE_READONLY;
  }
  if (!SetFileAttributesW(wide.c_str(), attrs)) ec = lastError();
}

void RemoveFile(const std::string& path, std::error_code& ec) {
  ec.clear();
  if (!DeleteFileW(Widen(path).c_str())) {
    const DWORD err = GetLastError();
    // A missing parent directory also means that the file is gone.
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) {
      ec = std::error_code(static_cast<int>(err), std::system_category());
    }
  }
}

File File::OpenRead(const std::string& path, std::error_code& ec) {
  ec.clear();
  File f;
  f.path_ = path;
  // While this handle is open others may read and write the file, but not delete or rename it.
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = lastError();
    return f;
  }
  f.handle_ = reinterpret_cast<std::intptr_t>(h);
  return f;
}

File File::Create(const std::string& path, unsigned mode, std::error_code& ec) {
  ec.clear();
  File f;
  f.path_ = path;
  // The read-only attribute affects later opens; the handle returned here can still write.
  const DWORD attrs = (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
  HANDLE h = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, attrs, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = lastError();
    return f;
  }
  f.handle_ = reinterpret_cast<std::intptr_t>(h);
  return f;
}

File File::CreateTemp(const std::string& dir, std::string_view prefix, std::string_view suffix, std::error_code& ec) {
  ec.clear();
  File f;
  const std::string base = dir.empty() ? TempDir() : dir;
  std::random_device rd;
  // CREATE_NEW fails if the name exists, so checking and claiming a name are one step. Only a name
  // collision leads to another try; other errors end the loop at once.
  for (int attempt = 0; attempt < 10000; ++attempt) {
    const std::string name = JoinPath(base, std::string(prefix) + std::to_string(rd()) + std::string(suffix));
    HANDLE h = CreateFileW(Widen(name).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      f.handle_ = reinterpret_cast<std::intptr_t>(h);
      f.path_ = name;
      return f;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) break;
  }
  ec = lastError();
  return f;
}

// The -1 of an empty or closed File converts to INVALID_HANDLE_VALUE.
bool File::IsOpen() const { return toHandle(handle_) != INVALID_HANDLE_VALUE; }

void File::Write(std::string_view data, std::error_code& ec) {
  ec.clear();
  while (!data.empty()) {
    // WriteFile takes a 32-bit count, so a call sends at most 1 GiB; 2.5 GiB needs at least three
    // rounds.
    const DWORD chunk = data.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(data.size());
    DWORD written = 0;
    if (!WriteFile(toHandle(handle_), data.data(), chunk, &written, nullptr)) {
      ec = lastError();
      return;
    }
    data.remove_prefix(written);
  }
}

size_t File::Read(char* buffer, size_t size, std::error_code& ec) {
  ec.clear();
  const DWORD chunk = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(toHandle(handle_), buffer, chunk, &got, nullptr)) {
    // A pipe whose writer has closed it reports an error here; it is turned into a plain end of
    // data, with `ec` left clear.
    if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
    ec = lastError();
    return 0;
  }
  return got;
}

void File::Close() {
  if (IsOpen()) CloseHandle(toHandle(handle_));
  handle_ = -1;
}

std::string ReadWholeFile(const std::string& path, std::error_code& ec) {
  File f = File::OpenRead(path, ec);
  if (ec) return "";
  std::string data;
  char buf[65536];
  while (true) {
    const size_t n = f.Read(buf, sizeof buf, ec);
    if (ec) return "";
    if (n == 0) return data;
    data.append(buf, n);
  }
}

std::string ExecutablePath(std::error_code& ec) {
  ec.clear();
  std::wstring buf(MAX_PATH, L'\0');
  while (true) {
    const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) {
      ec = lastError();
      return "";
    }
    // A path that does not fit is cut and the buffer size returned, so only a smaller count proves
    // it complete.
    if (n < buf.size()) {
      buf.resize(n);
      return Narrow(buf);
    }
    // Doubling from 260 reaches 33280 after seven steps, and a path that fails to fit there is
    // given up.
    if (buf.size() >= 32768) {
      ec = std::make_error_code(std::errc::filename_too_long);
      return "";
    }
    buf.resize(buf.size() * 2);
  }
}

std::string ResolveSymlinks(const std::string& path, std::error_code& ec) {
  ec.clear();
  // Opening the path follows its links. Access 0 asks for no read or write rights, and
  // FILE_FLAG_BACKUP_SEMANTICS is required for opening directories.
  HANDLE h = CreateFileW(Widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = lastError();
    return "";
  }
  std::wstring buf(MAX_PATH, L'\0');
  DWORD n =
      GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  // When the buffer is too small the result is the size needed, so one retry with that size
  // follows.
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFinalPathNameByHandleW(h, buf.data(), static_cast<DWORD>(buf.size()),
                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  }
  if (n == 0 || n >= buf.size()) {
    ec = lastError();
    CloseHandle(h);
    return "";
  }
  CloseHandle(h);
  buf.resize(n);
  // The final path comes in the long form; give the usual one back.
  if (buf.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    buf = L"\\\\" + buf.substr(8);
  } else if (buf.rfind(L"\\\\?\\", 0) == 0) {
    buf = buf.substr(4);
  }
  return Narrow(buf);
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, std::error_code& ec) {
  ec.clear();
  ProgramResult result;
  // TRUE makes the handles created with it inheritable, without which the child could not use
  // them.
  SECURITY_ATTRIBUTES inherit{static_cast<DWORD>(sizeof(SECURITY_ATTRIBUTES)), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    ec = lastError();
    return result;
  }
  // Only the write end goes to the child.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);

  const std::wstring app = Widen(program);
  // CreateProcessW may write into the command line, so it needs a modifiable buffer of its own.
  std::wstring cmd = WindowsCommandLine(program, args);

  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul == INVALID_HANDLE_VALUE ? nullptr : nul;
  si.hStdOutput = writeEnd;
  si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  const BOOL started =
      CreateProcessW(app.c_str(), cmd.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi);
  // Saved now, since the CloseHandle calls below may change the last error.
  const std::error_code startError = started ? std::error_code() : lastError();
  // While the parent holds a write end, the read loop below would never see the end of the output.
  CloseHandle(writeEnd);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    CloseHandle(readEnd);
    ec = startError;
    return result;
  }

  char buf[4096];
  DWORD got = 0;
  // ReadFile fails once the last write end is closed, which is the normal way out. Waiting for the
  // process first could hang on a child blocked by a full pipe.
  while (ReadFile(readEnd, buf, sizeof buf, &got, nullptr) && got > 0) {
    result.output.append(buf, got);
  }
  CloseHandle(readEnd);

  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  if (!GetExitCodeProcess(pi.hProcess, &code)) ec = lastError();
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // Windows has no ending by signal, so a crash shows only in the code: 0xC0000005 becomes
  // -1073741819 as an int.
  result.exitedNormally = true;
  result.exitCode = static_cast<int>(code);
  return result;
}

// Two hours east of UTC, the instant 12:00 UTC has local time 14:00; reading that as UTC and
// subtracting gives 7200.
long UtcOffsetSeconds(std::time_t t) {
  std::tm local{};
  if (localtime_s(&local, &t) != 0) return 0;
  // The local wall-clock time read as UTC, minus the instant itself.
  return static_cast<long>(_mkgmtime(&local) - t);
}

void ExpectHeapGrowth(size_t) {}

void ReturnFreeMemory() { _heapmin(); }

}  // namespace platform
