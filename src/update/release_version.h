#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace update {

// A release version as compared by the update check: three numbers and an
// optional pre-release part.
struct ParsedVersion {
  int64_t major = 0;
  int64_t minor = 0;
  int64_t patch = 0;
  std::string preRelease;  // the text after the first "-", possibly empty
};

// True when `candidate` is a newer release than `current`. With equal numbers
// only a release is newer than a pre-release; pre-releases are not compared
// with each other.
bool isNewer(std::string_view candidate, std::string_view current);

// `version` without one leading "v".
std::string_view withoutV(std::string_view version);

}  // namespace update
