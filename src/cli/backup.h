#pragma once

#include <chrono>
#include <string>

#include "cli/io.h"
#include "util/error.h"

namespace cli {

// Where --update keeps the flows it is about to change:
// ~/.tavrine/backups/<sys_id>/<UTC time>.yaml, the folders readable by their
// owner only (0700), the files too (0600). A backup of the same second gets
// a "-2", "-3", ... suffix rather than replacing one.
util::Result<std::string> SaveBackup(Io& io, const std::string& sysID, const std::string& text,
                                     std::chrono::system_clock::time_point now);

// Writes a backup again in place (after the update it guards has landed).
util::Status RewriteBackup(const std::string& path, const std::string& text);

}  // namespace cli
