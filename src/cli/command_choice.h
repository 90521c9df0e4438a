#pragma once

#include <string>
#include <vector>

#include "cli/options.h"

namespace cli {

// The one command a command line runs.
enum class Command { Init, Validate, Serve, Editor, Create, Update, Diff, ExportAll, Export, Show };

// The command the options choose, in this order of precedence: --init,
// --validate, --serve, --editor, --create, --update, --diff, --export-all,
// --export, and otherwise the show command.
Command ChosenCommand(const Options& options);

// The options given that do nothing for `chosen`, each as a warning without
// its "Warning: " lead: another command's option ("--export-all does nothing
// for --diff: one command runs at a time") or another command's modifier
// ("--scope does nothing for the show command: it works with --export-all").
std::vector<std::string> UnusedOptionWarnings(const Options& options, Command chosen);

}  // namespace cli
