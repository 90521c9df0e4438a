#pragma once

#include <ostream>
#include <string>

#include "update/settings.h"
#include "util/error.h"

namespace update {

// Downloads the latest release into a temporary file, verifies its signature,
// checks that it starts, and stages it beside the running executable (which is
// never modified); then writes the command that completes the swap. Progress
// goes to `log`. The temporary file is removed whatever the outcome.
util::Status SelfUpdate(const std::string& version, const std::string& edition, std::ostream& log);
util::Status SelfUpdate(const std::string& version, const std::string& edition, std::ostream& log,
                        const Settings& settings);

// The release file's address for an edition and platform. The Pro and Team
// editions have their own files; every other edition shares one. The version
// and the download page play no part.
std::string buildDownloadURL(const std::string& baseURL, const std::string& latest,
                             const std::string& download, const std::string& edition,
                             const ReleasePlatform& platform);

// The console command that moves the staged file over the executable.
std::string renameCommand(const std::string& staged, const std::string& executable,
                          const ReleasePlatform& platform);

// Copies a file's bytes; a new destination is executable (0755).
util::Status copyFile(const std::string& source, const std::string& destination);

}  // namespace update
