/*
 * Picks the one command to run from the options given, and words a warning for each given option
 * that the choice leaves unread. ChosenCommand settles the choice by a fixed precedence, and
 * UnusedOptionWarnings takes that result and checks it against two tables, one of command options
 * and one of modifiers.
 */
#include "cli/command_choice.h"

#include <algorithm>
#include <initializer_list>

namespace cli {

namespace {

// The option that chooses each command, as the user types it.
const char* optionOf(Command c) {
  switch (c) {
    case Command::Init: return "--init";
    case Command::Validate: return "--validate";
    case Command::Serve: return "--serve";
    case Command::Editor: return "--editor";
    case Command::Create: return "--create";
    case Command::Update: return "--update";
    case Command::Diff: return "--diff";
    case Command::ExportAll: return "--export-all";
    case Command::Export: return "--export";
    case Command::Show: return "--sys-id";
  }
  return "";
}

// Show is also the fallback when no command option was typed, so naming it by --sys-id could
// mention an option the user never gave.
std::string shown(Command c) { return c == Command::Show ? "the show command" : optionOf(c); }

// An option that only some commands read, and whether it was given (a
// string option with a default counts as given when it differs from it).
struct Modifier {
  const char* name;
  bool given;
  // An initializer_list does not own its elements: they live as long as the `modifiers` array
  // below, so a Modifier copied out of that function would dangle.
  std::initializer_list<Command> readBy;
};

std::string commandList(std::initializer_list<Command> commands) {
  std::string out;
  size_t i = 0;
  for (Command c : commands) {
    // The last separator differs: the three commands of --with-uuid read "--export, --export-all
    // or --diff", and a single command gets none.
    if (i > 0) out += i + 1 == commands.size() ? " or " : ", ";
    out += shown(c);
    ++i;
  }
  return out;
}

}  // namespace

// The order is the precedence: with both --create and --update given, Create runs and --update is
// only warned about. A new command needs a place here and in the table of UnusedOptionWarnings.
Command ChosenCommand(const Options& o) {
  if (o.init) return Command::Init;
  if (!o.validate.empty()) return Command::Validate;
  if (!o.serve.empty()) return Command::Serve;
  if (!o.editor.empty()) return Command::Editor;
  if (!o.create.empty()) return Command::Create;
  if (!o.update.empty()) return Command::Update;
  if (!o.diff.empty()) return Command::Diff;
  if (!o.exportAll.empty()) return Command::ExportAll;
  if (!o.exportID.empty()) return Command::Export;
  return Command::Show;
}

std::vector<std::string> UnusedOptionWarnings(const Options& o, Command chosen) {
  std::vector<std::string> out;
  // Init has no row because ChosenCommand tests it first: when --init is given it is the chosen
  // command, so it can't be passed over.
  const std::pair<Command, bool> commands[] = {
      {Command::Validate, !o.validate.empty()},   {Command::Serve, !o.serve.empty()},
      {Command::Editor, !o.editor.empty()},       {Command::Create, !o.create.empty()},
      {Command::Update, !o.update.empty()},       {Command::Diff, !o.diff.empty()},
      {Command::ExportAll, !o.exportAll.empty()}, {Command::Export, !o.exportID.empty()},
      {Command::Show, !o.sysID.empty()},
  };
  for (const auto& [command, given] : commands) {
    if (given && command != chosen) {
      out.push_back(std::string(optionOf(command)) + " does nothing for " + shown(chosen) +
                    ": one command runs at a time");
    }
  }
  const Modifier modifiers[] = {
      {"--scope", !o.scope.empty(), {Command::ExportAll}},
      {"--query", !o.query.empty(), {Command::ExportAll}},
      {"--connections", o.connections != kDefaultConnections, {Command::ExportAll}},
      {"--with-uuid", o.withUUID, {Command::Export, Command::ExportAll, Command::Diff}},
      {"--dry-run", o.dryRun, {Command::Create, Command::Update}},
      {"--strict", o.strict, {Command::Validate}},
      {"--inputs", o.inputs, {Command::Show}},
      {"--values", o.values, {Command::Show}},
      {"--format", o.format != kDefaultFormat, {Command::Show}},
      {"--public", o.isPublic, {Command::Serve}},
      {"--dev", o.dev, {Command::Serve}},
      {"--init-type", o.initType != kDefaultInitType, {Command::Init}},
      {"--init-name", o.initName != kDefaultInitName, {Command::Init}},
  };
  for (const auto& m : modifiers) {
    // A modifier is skipped when it was not given or the chosen command reads it. With --dry-run
    // and Show neither holds, so the warning names --create or --update as the commands it works
    // with.
    if (!m.given || std::find(m.readBy.begin(), m.readBy.end(), chosen) != m.readBy.end()) continue;
    out.push_back(std::string(m.name) + " does nothing for " + shown(chosen) + ": it works with " +
                  commandList(m.readBy));
  }
  return out;
}

}  // namespace cli
