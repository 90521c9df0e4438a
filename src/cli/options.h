#pragma once

#include "cli/flag_set.h"

namespace cli {

// Registers every command-line option with its help text and default.
void RegisterOptions(FlagSet& flags);

// The usage text shown when the show command lacks --instance or --sys-id.
extern const char* const kUsageText;

}  // namespace cli
