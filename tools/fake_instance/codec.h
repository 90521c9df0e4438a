#pragma once

// The encodings the fake instance reads: Basic credentials and stored step values.

#include <optional>
#include <string>

namespace fake {

// Standard Base64; white space is skipped and decoding stops at "=" or any
// other character outside the alphabet.
std::string DecodeBase64(const std::string& in);

// Every gzip member in a row; nothing on a damaged stream.
std::optional<std::string> Gunzip(const std::string& in);

}  // namespace fake
