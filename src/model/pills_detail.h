#pragma once

// The steps of naming data pills, reachable for tests.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/pills.h"

namespace model::detail {

// The matched trigger prefix and the path after it, or nothing.
std::optional<std::pair<std::string, std::string>> matchTriggerPrefix(std::string_view name);
std::string formatPillDisplay(std::string_view name, std::string_view arrowedLabel);

// The display text of every labelled pill, by name.
PillDisplayMap buildPillDisplayMap(const std::vector<DataPill>& pills);
// One-off form of PillResolver::Resolve.
std::string resolvePillReferences(std::string_view text, const PillDisplayMap& displays);

}  // namespace model::detail
