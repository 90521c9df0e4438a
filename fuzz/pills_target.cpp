/*
 * Builds a display map from the label cache before the first NUL, resolves the text after it, and
 * compares the result with ScanResolve.
 */
#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/pill_scan.h"
#include "fuzz/targets.h"
#include "model/label_cache.h"
#include "model/pills.h"
#include "model/pills_detail.h"

namespace fuzz {

int PillResolution(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  if (nul == std::string_view::npos) return 0;
  auto pills = model::ParseLabelCache(in.substr(0, nul));
  if (!pills) return 0;
  const model::PillDisplayMap displays = model::detail::buildPillDisplayMap(*pills);
  const std::string_view text = in.substr(nul + 1);
  const std::string got = model::detail::resolvePillReferences(text, displays);
  // Longer texts still run through the resolver, but are not compared because the reference scan
  // takes quadratic time.
  if (text.size() <= 512) FUZZ_CHECK(got == ScanResolve(text, displays), "resolution");
  return 0;
}

}  // namespace fuzz
