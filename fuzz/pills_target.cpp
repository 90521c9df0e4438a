#include <string>
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "model/label_cache.h"
#include "model/pills.h"

namespace fuzz {

namespace {
// The resolution rule spelled out directly: at each "{{", the text up to the
// first "}}" after it is looked up; a known name is replaced and the scan goes
// on after its "}}". Quadratic, so only used on short texts.
std::string scanResolve(std::string_view text, const model::PillDisplayMap& m) {
  std::string out;
  size_t copied = 0;
  for (size_t open = text.find("{{"); open != std::string_view::npos;) {
    const size_t close = text.find("}}", open + 2);
    if (close == std::string_view::npos) break;
    auto it = m.find(std::string(text.substr(open + 2, close - open - 2)));
    if (it == m.end()) {
      open = text.find("{{", open + 1);
      continue;
    }
    out.append(text.substr(copied, open - copied));
    out += it->second;
    copied = close + 2;
    open = text.find("{{", copied);
  }
  out.append(text.substr(copied));
  return out;
}
}  // namespace

int PillResolution(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  if (nul == std::string_view::npos) return 0;
  auto pills = model::ParseLabelCache(in.substr(0, nul));
  if (!pills) return 0;
  const model::PillDisplayMap displays = model::BuildPillDisplayMap(*pills);
  const std::string_view text = in.substr(nul + 1);
  const std::string got = model::ResolvePillReferences(text, displays);
  if (text.size() <= 512) FUZZ_CHECK(got == scanResolve(text, displays), "resolution");
  return 0;
}

}  // namespace fuzz
