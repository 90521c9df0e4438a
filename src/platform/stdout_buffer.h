#pragma once

#include <array>
#include <streambuf>
#include <string>

namespace platform {

// A stream buffer over the process's standard output that keeps the system's
// reason when a write fails (a full disk, a closed pipe), so the command can
// report it once it has finished. After a failure every further write fails.
class StdoutBuffer : public std::streambuf {
 public:
  StdoutBuffer();
  ~StdoutBuffer() override;
  StdoutBuffer(const StdoutBuffer&) = delete;
  StdoutBuffer& operator=(const StdoutBuffer&) = delete;

  // The reason the first failed write gave; empty while every write succeeded.
  const std::string& Failure() const { return failure_; }

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  // Writes out what is buffered; false once a write has failed.
  bool drain();

  std::array<char, 1 << 16> buffer_{};
  std::string failure_;
};

}  // namespace platform
