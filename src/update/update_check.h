#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace update {

struct ReleaseInfo {
  std::string Version;
};

// Reports a newer release, at most once a day; never fails the caller.
std::optional<ReleaseInfo> CheckForUpdate(const std::string& version);
void PrintUpdateBanner(const std::string& version, const ReleaseInfo& info, std::ostream& out);

}  // namespace update
