#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// Operating-system services behind one interface: the user's home directory,
// private state files, temporary files, permissions, the running executable and
// starting a program. One implementation per platform (os_posix.cpp,
// os_windows.cpp). Failures are reported through `ec`, as std::filesystem does.
namespace platform {

// The separator between the parts of a path on this platform.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// `dir` and `name` joined by the platform's separator.
std::string JoinPath(const std::string& dir, const std::string& name);

// The current user's home directory.
std::string HomeDir(std::error_code& ec);

// The directory for temporary files.
std::string TempDir();

// Creates `path` and every missing parent; new directories are accessible to
// their owner only (0700). Existing directories are left as they are.
void MakePrivateDirs(const std::string& path, std::error_code& ec);

// Creates or truncates `path` and writes `data`; a new file is readable and
// writable by its owner only (0600).
void WritePrivateFile(const std::string& path, std::string_view data, std::error_code& ec);

// Sets the permission bits of `path` (on Windows only the write bit counts).
void SetPermissions(const std::string& path, unsigned mode, std::error_code& ec);

// Removes a file; a file that is already gone is not an error.
void RemoveFile(const std::string& path, std::error_code& ec);

// An open file, closed when destroyed.
class File {
 public:
  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens an existing file for reading.
  static File OpenRead(const std::string& path, std::error_code& ec);
  // Creates or truncates a file for writing; `mode` applies to a new file.
  static File Create(const std::string& path, unsigned mode, std::error_code& ec);
  // Creates a new file for writing in `dir` (the temporary directory when
  // empty), named `prefix`, a random part and `suffix`.
  static File CreateTemp(const std::string& dir, std::string_view prefix, std::string_view suffix, std::error_code& ec);

  bool IsOpen() const;
  const std::string& Path() const { return path_; }
  // Writes all of `data`.
  void Write(std::string_view data, std::error_code& ec);
  // Reads up to `size` bytes; 0 at the end of the file.
  size_t Read(char* buffer, size_t size, std::error_code& ec);
  // Closes the file; errors of closing are ignored.
  void Close();

 private:
  std::intptr_t handle_ = -1;  // a file descriptor, or a HANDLE on Windows
  std::string path_;
};

// Writes `data` as the file `name` in `dir` so that no reader ever sees part
// of it: into a new hidden file beside it, renamed over `name` once complete.
// On failure the temporary file is removed and `name` is as it was. The file
// is readable by everyone and writable by its owner (0644).
void ReplaceFile(const std::string& dir, const std::string& name, std::string_view data, std::error_code& ec);

// Reads a whole file.
std::string ReadWholeFile(const std::string& path, std::error_code& ec);

// Reads a whole file of at most `limit` bytes, with one read sized by the
// file's length (growing in steps for pipes and devices). `found` is the
// number of bytes read; when it is above `limit` the file was larger and
// nothing is returned.
std::string ReadFileUpTo(const std::string& path, size_t limit, size_t& found, std::error_code& ec);

// Prepares the heap for about `bytes` of small allocations that are made next
// and live until the process ends or nearly: where the system allows, the
// memory is taken in large pages, which costs far fewer page faults. A hint;
// it changes nothing a program can observe but speed and resident memory.
void ExpectHeapGrowth(size_t bytes);

// Gives the heap's free memory back to the system, where the allocator keeps
// it otherwise (after a burst of large requests, a server's resident memory
// would stay at its peak). A hint, like ExpectHeapGrowth.
void ReturnFreeMemory();

// The path of the running executable.
std::string ExecutablePath(std::error_code& ec);

// `path` with every symbolic link resolved.
std::string ResolveSymlinks(const std::string& path, std::error_code& ec);

// What a finished program left behind.
struct ProgramResult {
  bool exitedNormally = false;  // false when ended by a signal
  int exitCode = 0;             // the exit code, or the signal number
  std::string output;           // standard output and standard error together
};

// Starts `program` with `args`, standard input empty, and waits for it to end,
// capturing its standard output and standard error together. `ec` is set when
// it cannot be started.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, std::error_code& ec);

// The local time zone's offset from UTC at `t`, in seconds east of UTC.
long UtcOffsetSeconds(std::time_t t);

}  // namespace platform
