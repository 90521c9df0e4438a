#pragma once

// The steps of the self-update, reachable for tests.

#include <string>

#include "update/self_update.h"

namespace update::detail {

// The release file's address for an edition and platform. The Pro and Team
// editions have their own files; every other edition shares one. The version
// and the download page play no part.
std::string buildDownloadURL(const std::string& baseURL, const std::string& latest, const std::string& download,
                             const std::string& edition, const ReleasePlatform& platform);
// The console command that moves the staged file over the executable.
std::string renameCommand(const std::string& staged, const std::string& executable, const ReleasePlatform& platform);
// Copies a file's bytes; a new destination is executable (0755).
util::Status copyFile(const std::string& source, const std::string& destination);

}  // namespace update::detail
