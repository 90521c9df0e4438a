#include "cli/update_command.h"

#include <chrono>
#include <optional>
#include <sstream>

#include "apply/apply_plan.h"
#include "apply/backup.h"
#include "apply/designer_url.h"
#include "apply/diff_view.h"
#include "apply/flow_diff.h"
#include "apply/update_review.h"
#include "cli/build_client.h"
#include "cli/command_error.h"
#include "cli/fetch_flow.h"
#include "cli/progress_bar.h"
#include "cli/validate_command.h"
#include "convert/flow_to_def.h"
#include "model/assembly.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace cli {

namespace {

constexpr const char* kNeedsIdentities =
    "--update needs a definition exported with --with-uuid: its sys_id and _metadata name the flow and its "
    "records on the instance. To make a new flow from this file, use --create.";

std::string exportAgain(const std::string& sysID) {
  return "Export it again (tavrine --export " + sysID + " --with-uuid) and make the change there.";
}

// Reads the flow back, quietly, and writes the backup again for restoring.
util::Status refreshBackup(const util::Context& ctx, const sn::Client& client, const std::string& sysID,
                           const schema::FlowDef& before, const std::string& path) {
  std::ostringstream warnings;
  auto data = sn::FetchAllCtx(ctx, client, sysID, sn::ActionIO::Skip, nullptr, warnings);
  if (!data) return data.error();
  auto built = model::BuildFlow(*data);
  if (!built) return built.error();
  const schema::FlowDef now = convert::FlowToDef(**built, convert::ExportForm::WithIdentities);
  return apply::RewriteBackup(path, apply::RestorableBackup(before, *now.Metadata));
}

std::string failureMessage(const apply::ApplyOutcome& outcome, const std::string& backup) {
  std::string msg = outcome.error->message();
  if (outcome.leftBehind.empty()) {
    return msg + "\nNothing was left changed: every write of this run was taken back.\nBackup: " + backup;
  }
  msg += "\nThe undo failed for " + std::to_string(outcome.leftBehind.size()) +
         " records; the flow is not as it was. Records left as this run wrote them:";
  for (const auto& r : outcome.leftBehind) {
    msg += "\n  " + r.table + " " + r.sysID + " (" + apply::MethodName(r.method) + ")";
  }
  msg += "\nPut the flow back with: tavrine --update " + backup;
  return msg;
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
  const schema::FlowDef current = convert::FlowToDef(*flow, convert::ExportForm::WithIdentities);
  auto ids = apply::RandomIds();
  auto review = apply::ReviewUpdateCtx(ctx, *client, *flow, current, *def, *ids);
  if (!review) {
    const bool conflict = review.error().Is(util::ErrorKind::Conflict);
    return CommandError(io, review.error().message() + (conflict ? "\n" + exportAgain(def->SysID) : ""), errors);
  }
  const apply::FlowDiff& diff = review->diff;
  if (diff.empty()) {
    if (json) {
      io.out << apply::DiffJSON(diff) << "\n";
    } else {
      io.out << "No changes. The flow matches " << util::EscapeControls(args.update) << ".\n";
    }
    return 0;
  }
  const apply::Colour colour = color ? apply::Colour::On : apply::Colour::Off;
  if (review->refused) {
    // A dry run shows the difference first: the change the writes cannot
    // make is then named below it (JSON gives one object: the error).
    if (args.dryRun && !json) io.out << apply::DiffText(diff, colour);
    return CommandError(io, "this update cannot be made: " + review->refused->message(), errors);
  }
  const apply::Plan& plan = *review->plan;
  for (const auto& n : plan.notes) io.err << "Warning: " << util::EscapeControls(n.text) << "\n";
  if (args.dryRun) {
    // The review with the exact calls under each change.
    io.out << (json ? apply::DiffJSON(diff, &plan) + "\n" : apply::DiffText(diff, colour, &plan));
    return 0;
  }

  auto backup =
      apply::SaveBackup(io.getenv("HOME"), def->SysID, schema::Write(current), std::chrono::system_clock::now());
  if (!backup) return CommandError(io, "saving a backup before the update: " + backup.error().message(), errors);
  io.err << "Saved the flow as it was to " << util::EscapeControls(*backup) << "\n";

  std::optional<ProgressBar> bar;
  if (io.errIsTerminal && !json) {
    bar.emplace(io.err, static_cast<int>(plan.calls.size()), "Updating flow...", color,
                [&io] { return ErrColumns(io); });
  }
  apply::ApplyOptions options;
  options.progress = [&](size_t done, size_t) {
    if (bar) bar->Set(static_cast<int>(done));
  };
  const apply::ApplyOutcome outcome = apply::ApplyPlanCtx(ctx, *client, plan, options);
  if (bar) bar->Finish();
  if (!outcome.ok()) return CommandError(io, failureMessage(outcome, *backup), errors);

  // The backup learns the flow's new stamps, so that it can be applied as it is.
  if (auto st = refreshBackup(ctx, *client, def->SysID, current, *backup); !st) {
    io.err << "Warning: the backup keeps the flow's old change stamps, so --update of it will be refused as a "
              "conflict: "
           << util::EscapeControls(st.error().message()) << "\n";
  }

  const std::string url = apply::DesignerURL(client->BaseURL(), def->SysID);
  if (json) {
    io.out << apply::UpdateResultJSON(def->SysID, def->Name, diff, plan.calls.size(), url, *backup) << "\n";
    return 0;
  }
  io.out << "Updated " << util::EscapeControls(def->Name) << ": " << diff.Count(apply::ChangeKind::Added) << " added, "
         << apply::ChangedParts(diff) << " changed, " << diff.Count(apply::ChangeKind::Removed) << " removed.\n"
         << "The change is not published: review and publish it in Flow Designer: " << url << "\n"
         << "Backup of the flow as it was: " << util::EscapeControls(*backup) << "\n";
  return 0;
}

}  // namespace cli
