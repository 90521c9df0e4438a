/*
 * Makes record ids and UUIDs either from libsodium's random bytes or from a seed and a counter.
 * Both sources form their UUIDs through uuidFrom, so the two kinds share one shape.
 */
#include "apply/minted_ids.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <cstdio>

namespace apply {

namespace {

std::string hex(const uint8_t* bytes, size_t n) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (size_t i = 0; i < n; ++i) {
    // The high half of the byte goes first, so 0xaf gives "af".
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0xf]);
  }
  return out;
}

// 8-4-4-4-12 from 16 bytes, with the version (4) and variant (10xx) bits set.
std::string uuidFrom(std::array<uint8_t, 16> b) {
  // The masks keep the free bits and overwrite the rest: 0xff becomes 0x4f here and 0xbf in byte
  // 8.
  b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
  const std::string h = hex(b.data(), b.size());
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) + "-" + h.substr(20);
}

class RandomIdSource : public IdSource {
 public:
  RandomIdSource() {
    // Safe to call more than once; 1 means it had run already. randombytes
    // reads the system's source whether or not it succeeded.
    if (sodium_init() < 0) return;
  }
  std::string NewSysID() override {
    std::array<uint8_t, 16> b{};
    randombytes_buf(b.data(), b.size());
    return hex(b.data(), b.size());
  }
  std::string NewUIID() override {
    std::array<uint8_t, 16> b{};
    randombytes_buf(b.data(), b.size());
    return uuidFrom(b);
  }
};

// Both methods advance one counter, so the ids depend on the order in which the two are called.
class CountingIdSource : public IdSource {
 public:
  explicit CountingIdSource(unsigned seed) : seed_(seed) {}
  std::string NewSysID() override {
    char buf[33];
    // 8 and 24 digits fill the buffer's 32 characters and leave one for the terminator.
    std::snprintf(buf, sizeof buf, "%08x%024x", seed_, ++next_);
    return buf;
  }
  std::string NewUIID() override {
    std::array<uint8_t, 16> b{};
    const unsigned n = ++next_;
    // Seed and count avoid bytes 6 and 8, which uuidFrom alters. Seed 1 and count 2 give
    // "00000001-0000-4000-8000-000000000002".
    for (int i = 0; i < 4; ++i) {
      b[i] = static_cast<uint8_t>(seed_ >> (24 - 8 * i));
      b[12 + i] = static_cast<uint8_t>(n >> (24 - 8 * i));
    }
    return uuidFrom(b);
  }

 private:
  unsigned seed_;
  unsigned next_ = 0;
};

}  // namespace

std::unique_ptr<IdSource> RandomIds() { return std::make_unique<RandomIdSource>(); }
std::unique_ptr<IdSource> CountingIds(unsigned seed) { return std::make_unique<CountingIdSource>(seed); }

}  // namespace apply
