#include "cli/app.h"

#include "cli/build_client.h"
#include "cli/editor_command.h"
#include "cli/exit_error.h"
#include "cli/export_command.h"
#include "cli/flag_set.h"
#include "cli/handlers.h"
#include "cli/options.h"
#include "cli/show_command.h"
#include "cli/validate_command.h"
#include "platform/build_info.h"
#include "platform/interrupt.h"
#include "schema/template.h"
#include "update/self_update.h"
#include "update/update_check.h"
#include "util/context.h"
#include "util/sys_id.h"
#include "util/text.h"
#include "version.h"

namespace cli {

namespace {

// The update service's settings from the build, with the CA trust the
// instance client has too.
update::Settings updateSettings(Io& io) {
  update::Settings settings = update::BuildSettings();
  const CaTrust trust = caTrustFrom(io);
  settings.caFile = trust.file;
  settings.caPath = trust.dir;
  return settings;
}

// Runs the one command the arguments choose; returns its exit code.
int runCommand(const std::vector<std::string>& args, Io& io) {
  const std::string program = args.empty() ? "tavrine" : args[0];
  const std::vector<std::string> arguments(args.begin() + (args.empty() ? 0 : 1), args.end());
  FlagSet flags;
  RegisterOptions(flags);
  switch (flags.Parse(arguments, program, io.err)) {
    case FlagSet::Outcome::Help:
      return 0;
    case FlagSet::Outcome::Error:
      return 2;
    case FlagSet::Outcome::Ok:
      break;
  }
  // SN_INSTANCE stands in for --instance left empty; SN_USER is read with the
  // other credentials when the client is built.
  if (flags.String("instance").empty()) flags.SetString("instance", io.getenv("SN_INSTANCE"));
  auto S = [&](const char* name) -> const std::string& { return flags.String(name); };
  auto B = [&](const char* name) { return flags.Bool(name); };

  if (!flags.Args().empty() && flags.Args().front() == "update") {
    if (auto st = update::SelfUpdate(build::kVersion, build::kEdition, io.err, updateSettings(io)); !st) {
      io.err << "Update failed: " << st.error().message() << "\n";
      return 1;
    }
    return 0;
  }

  // With --validate every further argument is another file, and options may
  // follow the files: the command line is read again with that in mind.
  std::vector<std::string> validateFiles;
  if (!S("validate").empty()) {
    if (!flags.Args().empty()) {
      FlagSet all;
      RegisterOptions(all);
      switch (all.Parse(arguments, program, io.err, /*interspersed=*/true)) {
        case FlagSet::Outcome::Help:
          return 0;
        case FlagSet::Outcome::Error:
          return 2;
        case FlagSet::Outcome::Ok:
          break;
      }
      flags = std::move(all);
    }
    for (const auto& given : flags.Sequence()) {
      if ((given.name.empty() || given.name == "validate") && !given.value.empty()) {
        validateFiles.push_back(given.value);
      }
    }
  } else if (!flags.Args().empty()) {
    io.err << "unexpected argument " << util::Quote(flags.Args().front()) << "\n";
    flags.PrintHelp(program, io.err);
    return 2;
  }

  if (B("version")) {
    io.out << "tavrine " << build::kVersion << " (" << platform::OSName() << "/"
           << platform::ArchName() << ")\nEdition: " << build::kEdition
           << "\nCommit:  " << build::kCommit << "\nBuilt:   " << build::kBuildDate << "\n";
    return 0;
  }

  const std::string& output = S("output");
  if (output != "json") {
    if (auto info = update::CheckForUpdate(build::kVersion, updateSettings(io))) {
      update::PrintUpdateBanner(build::kVersion, *info, io.err, io.getenv("NO_COLOR"));
    }
  }

  util::Context ctx = util::Context::Background().WithCancel();
  platform::InterruptWatcher interrupts([ctx] { ctx.Cancel(); });

  if (B("init")) {
    const std::string& type = S("init-type");
    if (type != "flow" && type != "subflow") {
      io.err << "Error: --init-type must be 'flow' or 'subflow', got " << util::Quote(type) << "\n";
      return 1;
    }
    io.out << schema::GenerateTemplate(type, S("init-name"));
    return 0;
  }
  if (!validateFiles.empty()) {
    const bool color = !B("no-color") && io.getenv("NO_COLOR").empty();
    return runValidate(io, ValidateArgs{validateFiles, color, output, B("strict")});
  }
  if (!S("serve").empty()) return serveHandler(io, S("serve"), B("dev"), B("public"));
  if (!S("editor").empty()) return runEditor(io, ctx, S("editor"));
  if (!S("create").empty() || !S("update").empty()) {
    WriteHandlerArgs w{ctx,          S("create").empty() ? S("update") : S("create"),
                       S("instance"), S("user"), S("pass"), S("client-id"), S("client-secret"),
                       B("dry-run"),  B("no-color"), output};
    return S("create").empty() ? updateHandler(io, w) : createHandler(io, w);
  }
  if (!S("export").empty()) {
    return runExport(io, ExportArgs{ctx, S("export"), S("instance"), S("user"), B("with-uuid"),
                                    S("pass"), S("client-id"), S("client-secret"), B("no-color")});
  }

  // The show command.
  if (S("instance").empty() || S("sys-id").empty()) {
    io.err << kUsageText;
    return 1;
  }
  const bool json = output == "json";
  if (!util::IsSysID(S("sys-id"))) {
    return exitError(io, output,
                     "sys-id must be a 32-character hex string, got " + util::Quote(S("sys-id")));
  }
  auto client = buildClient(io, S("instance"), S("user"), S("pass"), S("client-id"),
                            S("client-secret"));
  if (!client) return exitError(io, output, client.error().message());
  const std::string& format = S("format");
  if (format != "full" && format != "text" && format != "tree" && format != "yaml") {
    return exitError(io, output,
                     "invalid format " + util::Quote(format) + " (must be full, text, tree, or yaml)");
  }
  // Checked last, so that every check above keeps its order; still before any request.
  if (auto st = checkInstanceAddress(io, S("instance")); !st) {
    return exitError(io, output, st.error().message());
  }
  const bool color = format != "yaml" && !B("no-color") && io.getenv("NO_COLOR").empty() && !json;
  return runShow(io, ShowArgs{ctx, *client, S("sys-id"), format, B("inputs"), B("values"), color,
                              json, output});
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
  io.err << "Error: write output: " << reason << "\n";
  return 1;
}

}  // namespace cli
