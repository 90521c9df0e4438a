/*
 * Splits version texts into numbers and a pre-release part and compares them number by number, so
 * that 1.10.0 counts as newer than 1.9.0, which a text comparison would get wrong.
 */
#include "update/release_version.h"

#include "update/release_version_detail.h"
#include "util/text.h"

namespace update {

using detail::parseVersion;

std::string_view withoutV(std::string_view version) {
  if (!version.empty() && version.front() == 'v') version.remove_prefix(1);
  return version;
}

ParsedVersion detail::parseVersion(std::string_view version) {
  ParsedVersion out;
  std::string_view numbers = withoutV(version);
  // The pre-release part is cut off first, so that its own dots are not taken for number
  // separators: "1.2.0-rc.1" leaves "1.2.0".
  if (const size_t dash = numbers.find('-'); dash != std::string_view::npos) {
    out.preRelease = std::string(numbers.substr(dash + 1));
    numbers = numbers.substr(0, dash);
  }
  // At most four pieces: the fourth holds the rest and plays no part.
  int64_t* fields[] = {&out.major, &out.minor, &out.patch};
  for (int64_t* field : fields) {
    const size_t dot = numbers.find('.');
    *field = util::ParseInt64OrZero(numbers.substr(0, dot));
    // The last piece ends the loop and later fields keep 0: "1.2" reads as 1, 2, 0.
    if (dot == std::string_view::npos) break;
    numbers.remove_prefix(dot + 1);
  }
  return out;
}

bool isNewer(std::string_view candidate, std::string_view current) {
  const ParsedVersion c = parseVersion(candidate);
  const ParsedVersion v = parseVersion(current);
  if (c.major != v.major) return c.major > v.major;
  if (c.minor != v.minor) return c.minor > v.minor;
  if (c.patch != v.patch) return c.patch > v.patch;
  return !v.preRelease.empty() && c.preRelease.empty();
}

}  // namespace update
