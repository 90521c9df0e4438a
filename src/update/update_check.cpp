#include "update/update_check.h"

namespace update {

// The release check is not part of this build: it reports nothing.
std::optional<ReleaseInfo> CheckForUpdate(const std::string&) { return std::nullopt; }

void PrintUpdateBanner(const std::string& version, const ReleaseInfo& info, std::ostream& out) {
  out << "A new version of tavrine is available: " << info.Version << " (you have " << version
      << ")\n";
}

}  // namespace update
