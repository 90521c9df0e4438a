#include "cli/update_command.h"

#include <optional>

#include "apply/diff_view.h"
#include "apply/flow_diff.h"
#include "cli/build_client.h"
#include "cli/command_error.h"
#include "cli/fetch_flow.h"
#include "cli/validate_command.h"
#include "convert/flow_to_def.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace cli {

namespace {

constexpr const char* kNeedsIdentities =
    "--update needs a definition exported with --with-uuid: its sys_id and _metadata name the flow and its "
    "records on the instance. To make a new flow from this file, use --create.";

// Why the flow on the instance is not the one the definition was made from,
// or nothing.
std::optional<std::string> conflict(const schema::FlowMeta& recorded, const model::Flow& now,
                                    const std::string& sysID) {
  const std::string again = " Export it again (tavrine --export " + sysID + " --with-uuid) and make the change there.";
  if (recorded.UpdatedOn.empty()) {
    return std::string(
               "the definition does not record when the flow was exported, so changes made on the "
               "instance since cannot be told apart from yours.") +
           again;
  }
  if (recorded.UpdatedOn == now.UpdatedOn) return std::nullopt;
  std::string by = now.UpdatedBy.empty() ? "" : " by " + now.UpdatedBy;
  return "the flow changed on the instance since the definition was exported: it was last updated on " + now.UpdatedOn +
         by + ", the definition was exported from the version of " + recorded.UpdatedOn +
         (recorded.UpdatedBy.empty() ? "" : " by " + recorded.UpdatedBy) + "." + again;
}

}  // namespace

int runUpdate(Io& io, const util::Context& ctx, const Options& args) {
  const bool json = args.JsonOutput();
  const ErrorFormat errors = ErrorFormatFor(json);
  const bool color = !args.noColor && io.getenv("NO_COLOR").empty() && !json;
  std::optional<schema::FlowDef> def = checkDefinition(io, args.update, color, args.output, args.strict);
  if (!def) return 1;
  if (def->SysID.empty() || !def->Metadata) return CommandError(io, kNeedsIdentities, errors);
  if (!util::IsSysID(def->SysID)) {
    return CommandError(io, "sys_id must be a 32-character hex string, got " + util::Quote(def->SysID), errors);
  }
  if (args.instance.empty()) return CommandError(io, "--instance is required for --update", errors);
  auto client = buildClient(io, args.instance, args.user, args.pass, args.clientID, args.clientSecret);
  if (!client) return CommandError(io, client.error().message(), errors);
  if (auto st = checkInstanceAddress(io, args.instance); !st) return CommandError(io, st.error().message(), errors);

  const auto flow = FetchAndBuildFlow(io, ctx, *client, def->SysID, sn::ActionIO::Skip, "Fetching flow...", color);
  if (!flow) return 1;
  if (auto why = conflict(*def->Metadata, *flow, def->SysID)) return CommandError(io, *why, errors);

  const schema::FlowDef current = convert::FlowToDef(*flow, convert::ExportForm::WithIdentities);
  const apply::FlowDiff diff = apply::DiffFlows(current, *def);
  if (diff.empty()) {
    if (json) {
      io.out << apply::DiffJSON(diff) << "\n";
    } else {
      io.out << "No changes. The flow matches " << util::EscapeControls(args.update) << ".\n";
    }
    return 0;
  }
  if (!args.dryRun) {
    return CommandError(io,
                        "writing an update is not part of this build yet; review what the definition changes "
                        "with --dry-run",
                        errors);
  }
  io.out << (json ? apply::DiffJSON(diff) + "\n"
                  : apply::DiffText(diff, color ? apply::Colour::On : apply::Colour::Off));
  return 0;
}

}  // namespace cli
