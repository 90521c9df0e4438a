#include "cli/diff_command.h"

#include <filesystem>
#include <optional>

#include "apply/diff_view.h"
#include "apply/record_stamps.h"
#include "apply/flow_diff.h"
#include "cli/build_client.h"
#include "cli/colour.h"
#include "cli/command_error.h"
#include "cli/fetch_flow.h"
#include "convert/flow_to_def.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace cli {

namespace {

// diff's exit codes.
enum class DiffExit { Same = 0, Different = 1, Trouble = 2 };

int code(DiffExit e) { return static_cast<int>(e); }

// Where one side of the comparison comes from. A path that names an existing
// file wins, so a file whose name looks like a sys_id is still read.
enum class SideSource { File, Instance };

std::optional<SideSource> sourceOf(const std::string& side) {
  std::error_code ec;
  if (std::filesystem::exists(side, ec)) return SideSource::File;
  if (util::IsSysID(side)) return SideSource::Instance;
  return std::nullopt;
}

// The two sides' reader: files are read here, flows fetched through one
// client built when the first flow is asked for. Each failure is reported
// here, once.
class SideReader {
 public:
  SideReader(Io& io, const util::Context& ctx, const Options& options, bool color)
      : io_(io), ctx_(ctx), options_(options), color_(color), errors_(ErrorFormatFor(options.JsonOutput())) {}

  std::optional<schema::FlowDef> Read(SideSource source, const std::string& side) {
    return source == SideSource::File ? readFile(side) : fetch(side);
  }

 private:
  std::nullopt_t fail(const std::string& message) const {
    CommandError(io_, message, errors_);
    return std::nullopt;
  }

  std::optional<schema::FlowDef> readFile(const std::string& path) {
    std::vector<schema::ReadWarning> warnings;
    auto def = schema::ParseFile(path, &warnings);
    if (!def) return fail(util::EscapeControls(path) + ": " + def.error().message());
    for (const auto& w : warnings) {
      io_.err << "Warning: " << util::EscapeControls(path) << ": " << util::EscapeControls(w.message) << "\n";
    }
    return std::move(*def);
  }

  std::optional<schema::FlowDef> fetch(const std::string& sysID) {
    if (!client_) {
      if (options_.instance.empty())
        return fail("--instance is required for --diff with a flow's sys_id (" + sysID + ")");
      auto client = InstanceClient(io_, options_);
      if (!client) return fail(client.error().message());
      client_.emplace(std::move(*client));
    }
    const auto flow = FetchFlow(io_, ctx_, *client_, sysID, model::LoadOptions(model::Gaps::Refused),
                                FetchBar{"Fetching flow " + sysID + "...", color_});
    if (!flow) return fail(flow.error().message());
    // The flow as its export with identities reads back (its records'
    // stamps included), so that it compares with a file exactly as that file would.
    const auto def = apply::StampedDefinitionCtx(ctx_, *client_, **flow);
    if (!def) return fail(def.error().message());
    auto read = schema::Parse(schema::Write(*def));
    if (!read) return fail("flow " + sysID + " does not read back as a definition: " + read.error().message());
    return std::move(*read);
  }

  Io& io_;
  const util::Context& ctx_;
  const Options& options_;
  bool color_;
  ErrorFormat errors_;
  std::optional<sn::Client> client_;
};

// How a side is named in the text view: the path, or the flow's sys_id.
std::string sideLabel(SideSource source, const std::string& side) {
  return source == SideSource::Instance ? "flow " + side + " on the instance" : util::EscapeControls(side);
}

}  // namespace

int runDiff(Io& io, const util::Context& ctx, const Options& o, const std::vector<std::string>& sides) {
  const bool json = o.JsonOutput();
  const bool color = ColourWanted(io, o);
  auto trouble = [&](const std::string& message) {
    CommandError(io, message, ErrorFormatFor(json));
    return code(DiffExit::Trouble);
  };
  if (sides.size() != 2) {
    return trouble("--diff compares two flows, each a definition file or a flow's sys_id: --diff A B (got " +
                   std::to_string(sides.size()) + ")");
  }
  // Both sides are told apart before anything is read or fetched.
  SideSource sources[2] = {SideSource::File, SideSource::File};
  for (int i = 0; i < 2; ++i) {
    const auto source = sourceOf(sides[i]);
    if (!source) {
      return trouble(util::Quote(util::EscapeControls(sides[i])) +
                     " is neither a definition file nor a flow's sys_id (32 hex characters)");
    }
    sources[i] = *source;
  }
  SideReader reader(io, ctx, o, color);
  const auto before = reader.Read(sources[0], sides[0]);
  if (!before) return code(DiffExit::Trouble);
  const auto after = reader.Read(sources[1], sides[1]);
  if (!after) return code(DiffExit::Trouble);

  const apply::DiffOptions options{o.withUUID ? apply::Identities::Compare : apply::Identities::Ignore,
                                   apply::StepMatching::ByIdentityThenContent};
  const apply::FlowDiff diff = apply::DiffFlows(*before, *after, options);
  const DiffExit result = diff.empty() ? DiffExit::Same : DiffExit::Different;
  if (json) {
    io.out << apply::DiffJSON(diff) << "\n";
  } else if (diff.empty()) {
    io.out << "No differences.\n";
  } else {
    io.out << "--- " << sideLabel(sources[0], sides[0]) << "\n+++ " << sideLabel(sources[1], sides[1]) << "\n"
           << apply::DiffBlocks(diff, ReportColour(io, o) ? apply::Colour::On : apply::Colour::Off) << "\n"
           << apply::DiffCountLine(diff) << "\n";
  }
  // A comparison that could not be written is trouble, whatever it found;
  // the failure itself is reported once, where every command's output is checked.
  io.out.flush();
  if (!io.out.good()) return code(DiffExit::Trouble);
  return code(result);
}

}  // namespace cli
