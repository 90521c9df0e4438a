// The parts of os.h that are the same on every platform, built on File.
#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/os.h"

namespace platform {

// The handle is a file descriptor or a HANDLE, -1 when none; moving it is the same on every system.
File::~File() { Close(); }

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = -1;
  }
  return *this;
}

void ReplaceFile(const std::string& dir, const std::string& name, std::string_view data, std::error_code& ec) {
  File f = File::CreateTemp(dir, "." + name + ".", ".tmp", ec);
  if (ec) return;
  const std::string temp = f.Path();
  f.Write(data, ec);
  f.Close();
  if (!ec) SetPermissions(temp, 0644, ec);
  if (!ec) std::filesystem::rename(temp, JoinPath(dir, name), ec);
  if (ec) {
    std::error_code ignored;  // the first failure is the one reported
    RemoveFile(temp, ignored);
  }
}

std::string ReadFileUpTo(const std::string& path, size_t limit, size_t& found, std::error_code& ec) {
  constexpr size_t kStep = 64 * 1024;  // the first buffer when the length is not known
  found = 0;
  File f = File::OpenRead(path, ec);
  if (ec) return "";
  // One byte more than the length, so that the read that finds the end is the
  // second and last.
  std::error_code sizeEc;
  const uintmax_t length = std::filesystem::file_size(path, sizeEc);
  std::string data;
  data.resize(!sizeEc && length < limit ? static_cast<size_t>(length) + 1 : std::min(kStep, limit + 1));
  while (true) {
    if (found == data.size()) {
      if (found > limit) return "";
      data.resize(std::min(std::max(data.size() * 2, kStep), limit + 1));
    }
    const size_t n = f.Read(data.data() + found, data.size() - found, ec);
    if (ec) {
      found = 0;
      return "";
    }
    if (n == 0) break;
    found += n;
  }
  if (found > limit) return "";
  data.resize(found);
  return data;
}

}  // namespace platform
