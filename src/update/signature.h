#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace update {

using PublicKey = std::array<unsigned char, 32>;

// Decodes a Base64 (standard alphabet, padded) Ed25519 public key; nothing
// when the text is empty, not Base64, or not 32 bytes long.
std::optional<PublicKey> decodePublicKey(std::string_view base64);

// True when `signature` is the plain Ed25519 signature of all of `message`.
bool verifySignature(std::string_view message, std::string_view signature, const PublicKey& key);

}  // namespace update
