/*
 * Carries out path, file, process and heap requests through POSIX calls and turns their failures
 * into the caller's `ec`. Functions that take `ec` clear it first, or pass it to one that does, so
 * an old error never survives into a new call. The opening functions put a descriptor into a File,
 * and Write, Read and Close then work on it. Running a program means spawning it with its output
 * on a pipe, draining that pipe to the end and only then collecting the exit status.
 */
#include <fcntl.h>
#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"

extern char** environ;

namespace platform {

namespace {

// Call this directly after the failing call, as a later library call may overwrite errno.
std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

void closeFd(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  // A directory already ending in the separator gets no second one: "/" and "a" give "/a".
  if (dir.back() == kPathSeparator) return dir + name;
  return dir + kPathSeparator + name;
}

std::string HomeDir(std::error_code& ec) {
  ec.clear();
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  // No HOME in the environment: ask the user database.
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when it has no limit to report. The strings `pw` points to live in this
  // buffer, so it must outlast the copy of pw_dir made on return.
  std::string buf(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd pw{};
  passwd* found = nullptr;
  const int rc = getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found);
  // getpwuid_r also returns 0 when the user has no entry; only the null `found` tells that case
  // apart.
  if (rc == 0 && found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
    return found->pw_dir;
  }
  ec = std::make_error_code(std::errc::no_such_file_or_directory);
  return "";
}

std::string TempDir() {
  if (const char* dir = std::getenv("TMPDIR"); dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

// Works by recursion: for "/a/b/c" with only "/a" present, it descends to "/a", returns there,
// then makes "/a/b" and "/a/b/c".
void MakePrivateDirs(const std::string& path, std::error_code& ec) {
  ec.clear();
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode)) ec = std::make_error_code(std::errc::not_a_directory);
    return;
  }
  // Create the missing parents first, then this directory.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // The recursion ends at "/a" (slash at index 0) and at "a" (no slash), which have no parent to
  // create.
  if (const size_t slash = trimmed.rfind('/'); slash != std::string::npos && slash > 0) {
    MakePrivateDirs(trimmed.substr(0, slash), ec);
    if (ec) return;
  }
  // Another process may create the directory between the stat above and this call, so EEXIST is
  // not a failure.
  if (::mkdir(trimmed.c_str(), 0700) != 0 && errno != EEXIST) ec = lastError();
}

void WritePrivateFile(const std::string& path, std::string_view data, std::error_code& ec) {
  File f = File::Create(path, 0600, ec);
  if (ec) return;
  f.Write(data, ec);
}

void SetPermissions(const std::string& path, unsigned mode, std::error_code& ec) {
  ec.clear();
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0) ec = lastError();
}

void RemoveFile(const std::string& path, std::error_code& ec) {
  ec.clear();
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) ec = lastError();
}

File File::OpenRead(const std::string& path, std::error_code& ec) {
  ec.clear();
  File f;
  f.path_ = path;
  // O_CLOEXEC keeps the descriptor out of programs started later by RunProgram.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ec = lastError();
    return f;
  }
  f.handle_ = fd;
  return f;
}

File File::Create(const std::string& path, unsigned mode, std::error_code& ec) {
  ec.clear();
  File f;
  f.path_ = path;
  // The process umask can still clear bits of `mode` on a new file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    ec = lastError();
    return f;
  }
  f.handle_ = fd;
  return f;
}

File File::CreateTemp(const std::string& dir, std::string_view prefix, std::string_view suffix, std::error_code& ec) {
  ec.clear();
  File f;
  // mkostemps overwrites the six X's in place and needs the suffix length to find them: ".tmp"
  // passes 4. The path is therefore stored only after the call has succeeded.
  std::string name = JoinPath(dir.empty() ? TempDir() : dir, std::string(prefix) + "XXXXXX" + std::string(suffix));
  const int fd = ::mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) {
    ec = lastError();
    return f;
  }
  f.handle_ = fd;
  f.path_ = name;
  return f;
}

bool File::IsOpen() const { return handle_ >= 0; }

void File::Write(std::string_view data, std::error_code& ec) {
  ec.clear();
  const int fd = static_cast<int>(handle_);
  // write may accept only part of the data: if it takes 10 of 16 bytes, the next round sends the
  // other 6. Empty data makes no call at all.
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ec = lastError();
      return;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
}

// Returns 0 both at the end and on failure, so callers must test `ec` before taking 0 as the end.
size_t File::Read(char* buffer, size_t size, std::error_code& ec) {
  ec.clear();
  while (true) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno == EINTR) continue;
    ec = lastError();
    return 0;
  }
}

void File::Close() {
  closeFd(static_cast<int>(handle_));
  // Makes a repeated Close, such as the destructor's, do nothing; otherwise it could close an
  // unrelated file that had been given the same number.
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
#ifdef __linux__
  std::string buf(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) {
    ec = lastError();
    return "";
  }
  // readlink cuts a long target silently and adds no terminator, so a completely full buffer is
  // treated as too long.
  if (static_cast<size_t>(n) >= buf.size()) {
    ec = std::make_error_code(std::errc::filename_too_long);
    return "";
  }
  buf.resize(static_cast<size_t>(n));
  // The link names a replaced executable with this mark appended.
  constexpr std::string_view kDeleted = " (deleted)";
  // "/opt/tool (deleted)" has 19 characters and loses the last 10, leaving "/opt/tool".
  if (buf.size() > kDeleted.size() && buf.compare(buf.size() - kDeleted.size(), kDeleted.size(), kDeleted) == 0) {
    buf.resize(buf.size() - kDeleted.size());
  }
  return buf;
#else
  ec = std::make_error_code(std::errc::function_not_supported);
  return "";
#endif
}

std::string ResolveSymlinks(const std::string& path, std::error_code& ec) {
  ec.clear();
  // With a null buffer realpath allocates the result, which must be freed here. It fails when a
  // part of the path does not exist.
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) {
    ec = lastError();
    return "";
  }
  std::string out(resolved);
  std::free(resolved);
  return out;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, std::error_code& ec) {
  ec.clear();
  ProgramResult result;
  int fds[2];
  // Close-on-exec drops the original pipe ends in the child, while the copies made by dup2 as 1
  // and 2 stay open.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    ec = lastError();
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);

  // The pointers refer to the strings in `program` and `args`, which must stay unchanged until the
  // spawn returns.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (rc != 0) {
    ::close(fds[0]);
    ec = std::error_code(rc, std::generic_category());
    return result;
  }

  char buf[4096];
  // Reading ends once every copy of the write end is closed, including the parent's own, closed
  // above. It comes before waitpid because a child blocked on a full pipe would never exit.
  while (true) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      result.output.append(buf, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  ::close(fds[0]);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      ec = lastError();
      return result;
    }
  }
  // exit(3) gives true and 3; death by SIGKILL gives false and 9.
  if (WIFEXITED(status)) {
    result.exitedNormally = true;
    result.exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.exitCode = WTERMSIG(status);
  }
  return result;
}

long UtcOffsetSeconds(std::time_t t) {
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return 0;
  return local.tm_gmtoff;
}

void ExpectHeapGrowth(size_t bytes) {
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr size_t kLargePage = 2 << 20;
  // Below 8 MiB (four pages of 2 MiB) the allocator settings stay untouched.
  if (bytes < 4 * kLargePage) return;
  // Keep the block below in the heap rather than a mapping of its own, and
  // the heap from being given back when it is freed; then ask for large pages
  // over it. Allocations made after it is freed are carved from that memory.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(std::min<size_t>(bytes + kLargePage, 512u << 20)));
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(std::min<size_t>(bytes * 2, 1u << 30)));
  void* block = std::malloc(bytes);
  if (block == nullptr) return;
  // Rounds the start up and the end down, so only whole large pages inside the block are advised.
  // A 16 MiB block at address 5 MiB gives 6 to 20 MiB.
  const auto start = (reinterpret_cast<uintptr_t>(block) + kLargePage - 1) & ~(kLargePage - 1);
  const auto end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kLargePage - 1);
  if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  std::free(block);
#else
  (void)bytes;
#endif
}

void ReturnFreeMemory() {
#if defined(__linux__) && defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace platform
