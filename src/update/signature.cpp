/*
 * Decodes Ed25519 public keys from Base64 and checks detached signatures with libsodium. Both
 * entry points initialise the library first, and a failed initialisation looks the same to callers
 * as bad input.
 */
#include "update/signature.h"

#include <sodium.h>

#include <algorithm>

namespace update {

namespace {

bool sodiumReady() {
  // sodium_init returns 1 when the library is already set up, so only a negative result is a
  // failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<PublicKey> decodePublicKey(std::string_view base64) {
  if (base64.empty() || !sodiumReady()) return std::nullopt;
  // Room for one byte more than a key, so that a longer text is noticed.
  unsigned char buf[crypto_sign_PUBLICKEYBYTES + 1];
  size_t len = 0;
  // Line breaks are skipped; with no end pointer given, any other leftover character makes the
  // decoding fail.
  if (sodium_base642bin(buf, sizeof buf, base64.data(), base64.size(), "\r\n", &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0 ||
      len != crypto_sign_PUBLICKEYBYTES) {
    return std::nullopt;
  }
  PublicKey key;
  std::copy(buf, buf + key.size(), key.begin());
  return key;
}

bool verifySignature(std::string_view message, std::string_view signature, const PublicKey& key) {
  // The verify call takes no signature length, so a shorter view would be read past its end.
  if (signature.size() != crypto_sign_BYTES || !sodiumReady()) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                                     key.data()) == 0;
}

}  // namespace update
