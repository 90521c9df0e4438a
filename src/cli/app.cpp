#include "cli/app.h"

#include <algorithm>
#include <iostream>
#include <optional>

#include "cli/build_client.h"
#include "cli/colour.h"
#include "cli/command_choice.h"
#include "cli/command_error.h"
#include "cli/diff_command.h"
#include "cli/editor_command.h"
#include "cli/export_all_command.h"
#include "cli/export_command.h"
#include "cli/flag_set.h"
#include "cli/handlers.h"
#include "cli/lsp_command.h"
#include "cli/options.h"
#include "cli/undo_notice.h"
#include "cli/show_command.h"
#include "cli/validate_command.h"
#include "platform/build_info.h"
#include "platform/interrupt.h"
#include "schema/template.h"
#include "update/self_update.h"
#include "update/update_check.h"
#include "util/context.h"
#include "util/text.h"
#include "version.h"

namespace cli {

namespace {

// The command line read into options, with its arguments that are not options.
struct CommandLine {
  Options options;
  std::vector<std::string> args;
  std::vector<FlagSet::Given> sequence;  // see FlagSet::Sequence
};

// Parses `arguments` into `line`; the exit code when the parse ends the program
// (help shown, or an error reported).
std::optional<int> parse(const std::vector<std::string>& arguments, const std::string& program, Io& io,
                         bool interspersed, CommandLine& line) {
  line = CommandLine{};
  FlagSet flags;
  RegisterOptions(flags, line.options);
  switch (flags.Parse(arguments, program, io.err, interspersed)) {
    case FlagSet::Outcome::Help: return 0;
    case FlagSet::Outcome::Error: return 2;
    case FlagSet::Outcome::Ok: break;
  }
  line.args = flags.Args();
  line.sequence = flags.Sequence();
  return std::nullopt;
}

void printHelp(const std::string& program, std::ostream& out) {
  FlagSet flags;
  Options unused;
  RegisterOptions(flags, unused);
  flags.PrintHelp(program, out);
}

// The update service's settings from the build, with the CA trust the
// instance client has too.
update::Settings updateSettings(Io& io) {
  update::Settings settings = update::BuildSettings();
  const CaTrust trust = caTrustFrom(io);
  settings.caFile = trust.file;
  settings.caPath = trust.dir;
  return settings;
}

int runVersion(Io& io) {
  io.out << "tavrine " << build::kVersion << " (" << platform::OSName() << "/" << platform::ArchName()
         << ")\nEdition: " << build::kEdition << "\nCommit:  " << build::kCommit << "\nBuilt:   " << build::kBuildDate
         << "\n";
  return 0;
}

int runInit(Io& io, const Options& o) {
  if (o.initType != "flow" && o.initType != "subflow") {
    return CommandError(io, "--init-type must be 'flow' or 'subflow', got " + util::Quote(o.initType));
  }
  io.out << schema::GenerateTemplate(o.initType, o.initName);
  return 0;
}

// Runs the command the options choose (ChosenCommand), after a warning for
// each option given that it does not read.
int dispatch(Io& io, const util::Context& ctx, const Options& o, const std::vector<std::string>& validateFiles,
             const std::vector<std::string>& diffSides) {
  const Command command = ChosenCommand(o);
  for (const auto& w : UnusedOptionWarnings(o, command)) io.err << "Warning: " << w << "\n";
  if (command == Command::Init) return runInit(io, o);
  if (command == Command::Validate) {
    return runValidate(io, ValidateArgs{validateFiles, ColourWanted(io, o), o.output, o.strict});
  }
  if (const OutputFormat f = OutputFormatNamed(o.output); f == OutputFormat::Sarif || f == OutputFormat::Junit) {
    const int failed = CommandError(io, "--output " + o.output + " works only with --validate");
    return o.diff.empty() ? failed : 2;  // --diff's code for trouble, never "the flows differ"
  }
  switch (command) {
    case Command::Serve: return serveHandler(io, ctx, o);
    case Command::Editor: return runEditor(io, ctx, o.editor);
    case Command::Create: return createHandler(io, ctx, o);
    case Command::Update: return updateHandler(io, ctx, o);
    case Command::Diff: return runDiff(io, ctx, o, diffSides);
    case Command::ExportAll: return runExportAll(io, ctx, o);
    case Command::Export: return runExport(io, ctx, o);
    case Command::Init:
    case Command::Validate:
    case Command::Show: break;
  }
  return runShow(io, ctx, o);
}

// Runs the one command the arguments choose; returns its exit code.
int runCommand(const std::vector<std::string>& args, Io& io) {
  const std::string program = args.empty() ? "tavrine" : args[0];
  const std::vector<std::string> arguments(args.begin() + (args.empty() ? 0 : 1), args.end());
  CommandLine line;
  if (auto code = parse(arguments, program, io, /*interspersed=*/false, line)) return *code;

  if (!line.args.empty() && line.args.front() == "update") {
    if (auto st = update::SelfUpdate(build::kVersion, build::kEdition, io.err, updateSettings(io)); !st) {
      io.err << "Update failed: " << st.error().message() << "\n";
      return 1;
    }
    return 0;
  }

  // With --validate every further argument is another file, and with --diff
  // the next argument is the second side; options may follow them, so the
  // command line is read again with that in mind.
  std::vector<std::string> validateFiles, diffSides;
  const bool takesArguments = !line.options.validate.empty() || !line.options.diff.empty();
  if (takesArguments && !line.args.empty()) {
    if (auto code = parse(arguments, program, io, /*interspersed=*/true, line)) return *code;
  }
  if (!line.options.validate.empty()) {
    for (const auto& given : line.sequence) {
      if ((given.name.empty() || given.name == "validate") && !given.value.empty()) {
        validateFiles.push_back(given.value);
      }
    }
  } else if (!line.options.diff.empty()) {
    // Both `--diff A B` and `--diff A --diff B`; runDiff checks there are two.
    for (const auto& given : line.sequence) {
      if (given.name.empty() || given.name == "diff") diffSides.push_back(given.value);
    }
  } else if (!line.args.empty()) {
    io.err << "unexpected argument " << util::Quote(line.args.front()) << "\n";
    printHelp(program, io.err);
    return 2;
  }
  Options& o = line.options;
  // SN_INSTANCE stands in for --instance left empty; SN_USER is read with the
  // other credentials when the client is built.
  if (o.instance.empty()) o.instance = io.getenv("SN_INSTANCE");

  if (o.version) return runVersion(io);

  // The language server's standard output belongs to its client, and it
  // reads nothing but what the client sends: no update check.
  if (!o.MachineOutput() && !o.lsp) {
    if (auto info = update::CheckForUpdate(build::kVersion, updateSettings(io))) {
      update::PrintUpdateBanner(build::kVersion, *info, io.err, io.getenv("NO_COLOR"));
    }
  }

  // The language server ends when its client closes its input or stops it;
  // an interrupt or termination signal ends it at once, as by default.
  if (o.lsp && validateFiles.empty() && !o.init) return runLsp(io, std::cin, o);

  util::Context ctx = util::Context::Background().WithCancel();
  const util::Context second = util::Context::Background().WithCancel();
  SetSecondInterrupt(second);
  platform::InterruptWatcher interrupts([ctx] { ctx.Cancel(); }, [second] { second.Cancel(); });
  return dispatch(io, ctx, o, validateFiles, diffSides);
}

}  // namespace

int Run(const std::vector<std::string>& args, Io& io) {
  const int code = runCommand(args, io);
  // Whatever the command wrote must have reached standard output: a full disk
  // or a closed pipe turns success into a failure here, for every command.
  io.out.flush();
  if (io.out.good()) return code;
  std::string reason = io.outFailure ? io.outFailure() : "";
  if (reason.empty()) reason = "the output stream failed";
  // A command's own code for trouble (--diff's 2) stays.
  return std::max(code, CommandError(io, "write output: " + reason));
}

}  // namespace cli
