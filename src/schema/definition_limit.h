#pragma once

#include <cstdint>

namespace schema {

// The largest flow definition file that is read, and so the largest document
// the editor's server and page take. The page's build reads the number from
// this line (web/vite.config.js), so it stays a plain decimal literal.
constexpr int64_t kMaxDefinitionFileSize = 10485760;  // 10 MiB

}  // namespace schema
