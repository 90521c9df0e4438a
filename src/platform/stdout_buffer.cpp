/*
 * Collects output in a fixed buffer and passes it to WriteStdout when the buffer fills, on a flush
 * and on destruction. All three go through drain, which records the first failure and from then on
 * discards what is buffered.
 */
#include "platform/stdout_buffer.h"

#include <cerrno>
#include <system_error>

#include "platform/console.h"

namespace platform {

StdoutBuffer::StdoutBuffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

StdoutBuffer::~StdoutBuffer() { drain(); }

bool StdoutBuffer::drain() {
  if (!failure_.empty()) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return false;
  }
  const char* next = pbase();
  while (next < pptr()) {
    const long n = WriteStdout(next, static_cast<size_t>(pptr() - next));
    // An interrupted write moved nothing forward, so the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of nothing would repeat forever; report it as the failure it is.
      failure_ = n < 0 ? std::generic_category().message(errno) : "nothing was written";
      break;
    }
    next += n;
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return failure_.empty();
}

StdoutBuffer::int_type StdoutBuffer::overflow(int_type ch) {
  if (!drain()) return traits_type::eof();
  // Called with eof, this is only a flush; returning eof itself would signal failure.
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  *pptr() = traits_type::to_char_type(ch);
  pbump(1);
  return ch;
}

int StdoutBuffer::sync() { return drain() ? 0 : -1; }

}  // namespace platform
