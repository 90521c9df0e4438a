#pragma once

#include <chrono>
#include <string>

#include "util/error.h"

namespace apply {

// Where an update keeps the flows it is about to change:
// <home>/.tavrine/backups/<sys_id>/<UTC time>.yaml, the folders readable by
// their owner only (0700), the files too (0600). A backup of the same second
// gets a "-2", "-3", ... suffix rather than replacing one. An empty `home` is
// the user's home directory.
util::Result<std::string> SaveBackup(const std::string& home, const std::string& sysID, const std::string& text,
                                     std::chrono::system_clock::time_point now);

// Writes a backup again in place (after the update it guards has landed).
util::Status RewriteBackup(const std::string& path, const std::string& text);

}  // namespace apply
