#pragma once

#include <string>
#include <string_view>

namespace convert {

// The longest flow name part of a file name, in bytes.
constexpr size_t kMaxFileNameStem = 80;

// The file a flow is exported to: its name made safe for any file system,
// "-", the first 8 characters of its sys_id and ".yaml". Only ASCII letters,
// digits, "-", "_" and single dots are kept; every other run of characters
// (separators, control characters, spaces, other scripts) becomes one "_";
// dots and "_" are trimmed from both ends; the stem is cut at
// kMaxFileNameStem bytes; a name with nothing left is "flow". The result is
// one plain name: never a path, never "." or "..", never hidden.
// `idChars` of the sys_id are used, 8 unless a longer part is needed to
// tell two files apart.
std::string FlowFileName(std::string_view flowName, std::string_view sysID, size_t idChars = 8);

}  // namespace convert
