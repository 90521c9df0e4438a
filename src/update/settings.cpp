/*
 * Fills in the values fixed at compile time: the platform's names and executable extension, the
 * service address and the release key.
 */
#include "update/settings.h"

#include "platform/build_info.h"
#include "version.h"

namespace update {

ReleasePlatform ThisPlatform() {
#ifdef _WIN32
  const char* ext = ".exe";
#else
  const char* ext = "";
#endif
  return ReleasePlatform{platform::OSName(), platform::ArchName(), ext};
}

Settings BuildSettings() {
  Settings s;
  s.baseURL = build::kUpdateURL;
  s.publicKey = build::kReleaseKey;
  return s;
}

}  // namespace update
