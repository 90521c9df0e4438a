/*
 * Turns Base64 into bytes and unpacks gzip data held in memory, with no state kept between calls.
 */
#include "codec.h"

#include <zlib.h>

#include <cctype>

namespace fake {

namespace {

// The decompressed size that one stored value may reach, as the reader allows.
constexpr size_t kMaxDecompressed = 50u << 20;

}  // namespace

std::string DecodeBase64(const std::string& in) {
  static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // `bits` is the number of unused bits in `val`, less 8. For "TQ==" it is -2 after T and 4 after
  // Q, so 1232 >> 4 = 77 gives "M", and "=" ends the loop.
  int val = 0, bits = -8;
  for (const char c : in) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    const size_t p = chars.find(c);
    if (p == std::string::npos) break;  // "=" padding or the end
    val = ((val << 6) + static_cast<int>(p)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((val >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

std::optional<std::string> Gunzip(const std::string& in) {
  z_stream z{};
  if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  std::string out;
  char buf[16384];
  int rc = Z_OK;
  while (out.size() < kMaxDecompressed) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
    if (rc == Z_STREAM_END) {
      if (z.avail_in == 0) break;
      // Another member follows; the reset keeps the position in the input.
      inflateReset(&z);
      continue;
    }
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  // Besides damaged data, this catches empty or cut-off input and a member still unfinished when
  // the size limit ends the loop.
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

}  // namespace fake
