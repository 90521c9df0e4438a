#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "update/settings.h"
#include "util/context.h"
#include "util/error.h"

namespace update {

// The version endpoint's answer.
struct VersionInfo {
  std::string Latest;    // the newest release, with or without a leading "v"
  std::string Download;  // the download page
};

// Returns the newer release when there is one, asking the service at most once
// a day. Every failure counts as "no newer release" and is not reported. Does
// nothing at all when no update service is configured.
std::optional<VersionInfo> CheckForUpdate(const std::string& version, const Settings& settings);

// Writes the two-line banner, the announced version with its control
// characters escaped; dimmed unless `noColor` (the NO_COLOR
// environment variable's value) is non-empty.
void PrintUpdateBanner(const std::string& version, const VersionInfo& info, std::ostream& out,
                       const std::string& noColor);

// Asks the version endpoint; the self-update shares it. Fails with
// "checking latest version: %w", "version check returned HTTP %d" or
// "parsing version response: %w". Ends as soon as `ctx` is done.
util::Result<VersionInfo> fetchVersion(const Settings& settings, const util::Context& ctx);

}  // namespace update
