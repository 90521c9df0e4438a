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

// What the update check remembers between runs.
struct cacheEntry {
  std::string Latest;
  std::string CheckedAt;  // RFC 3339, whole seconds, local offset
};

// How often the service is asked at most.
constexpr auto kCheckInterval = std::chrono::hours(24);

// Returns the newer release when there is one, asking the service at most once
// a day. Every failure counts as "no newer release" and is not reported. Does
// nothing at all when no update service is configured.
std::optional<VersionInfo> CheckForUpdate(const std::string& version, const Settings& settings);

// Writes the two-line banner, the announced version with its control
// characters escaped; dimmed unless `noColor` (the NO_COLOR
// environment variable's value) is non-empty.
void PrintUpdateBanner(const std::string& version, const VersionInfo& info, std::ostream& out,
                       const std::string& noColor);

// The state directory: ".tavrine" in the home directory.
util::Result<std::string> configDir(const Settings& settings);
util::Result<cacheEntry> loadCache(const Settings& settings);
// Creates the state directory (0700) when missing and writes the cache (0600).
util::Status saveCache(const Settings& settings, const cacheEntry& entry);

// Asks the version endpoint; the self-update shares it. Fails with
// "checking latest version: %w", "version check returned HTTP %d" or
// "parsing version response: %w". Ends as soon as `ctx` is done.
util::Result<VersionInfo> fetchVersion(const Settings& settings, const util::Context& ctx);

// Decodes the version endpoint's JSON answer.
util::Result<VersionInfo> decodeVersionInfo(const std::string& body);

}  // namespace update
