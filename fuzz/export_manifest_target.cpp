#include <string_view>

#include "convert/export_manifest.h"
#include "fuzz/check.h"
#include "fuzz/targets.h"

namespace fuzz {

int ExportManifest(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto manifest = convert::ParseManifest(text);
  if (!manifest) {
    FUZZ_CHECK(manifest.error().message().size() <= 1024, "short error");
    return 0;
  }
  // Every file a manifest names stays inside the folder.
  for (const auto& e : manifest->flows) FUZZ_CHECK(convert::IsPlainFileName(e.file), "a plain file name");
  // What is written reads back the same, and is written the same again.
  const std::string written = convert::ManifestJSON(*manifest);
  auto again = convert::ParseManifest(written);
  FUZZ_CHECK(again.ok(), "a written manifest reads back");
  FUZZ_CHECK(convert::ManifestJSON(*again) == written, "the same manifest written twice");
  return 0;
}

}  // namespace fuzz
