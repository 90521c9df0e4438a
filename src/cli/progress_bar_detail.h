#pragma once

// The colour markup of the bar's texts, reachable for tests.

#include <string>

namespace cli::detail {

// Replaces colour markup words ("[green]", "[reset]"...) by ANSI SGR sequences.
std::string resolveColorMarkup(const std::string& text);

}  // namespace cli::detail
