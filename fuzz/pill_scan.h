#pragma once

#include <string>
#include <string_view>

#include "model/pills.h"

namespace fuzz {

// The pill resolution rule spelled out directly, as a reference for the
// resolver: at each "{{", the text up to the first "}}" after it is looked up;
// a known name is replaced and the scan goes on after its "}}". Quadratic, so
// only for short texts.
inline std::string ScanResolve(std::string_view text, const model::PillDisplayMap& m) {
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

}  // namespace fuzz
