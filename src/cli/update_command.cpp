/*
 * Changes an existing flow to match an edited definition: the file is checked offline, the flow is
 * fetched, the two are compared, and the resulting plan is carried out with a backup. A failure at
 * one stage returns before the next, and an empty difference or a dry run ends before
 * `RunUpdateCtx`. The hooks given to that call share one optional progress, which starts with the
 * backup, advances with the writes and is put away before an undo notice or the result is printed.
 */
#include "cli/update_command.h"

#include <chrono>
#include <optional>

#include "apply/apply_plan.h"
#include "apply/backup.h"
#include "apply/designer_url.h"
#include "apply/diff_view.h"
#include "apply/flow_diff.h"
#include "apply/record_stamps.h"
#include "apply/run_update.h"
#include "apply/update_review.h"
#include "cli/build_client.h"
#include "cli/colour.h"
#include "cli/command_error.h"
#include "cli/fetch_flow.h"
#include "cli/run_progress.h"
#include "cli/undo_notice.h"
#include "cli/validate_command.h"
#include "convert/flow_to_def.h"
#include "model/load_flow.h"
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

// `outcome.error` must be set, as it is read without a test. The order of the cases matters: when
// nothing of the run is left, the backup is just named; when something is left, it is offered as
// the way back, unless its stamps could not be renewed, since an update from it would then be
// refused.
std::string failureMessage(const apply::UpdateRun& run) {
  const apply::ApplyOutcome& outcome = run.outcome;
  std::string msg = outcome.error->message() + "\n" + apply::UndoReport(outcome);
  if (outcome.nothingLeft()) return msg + "\nBackup: " + run.backup;
  if (run.restampFailure) {
    return msg + "\nThe backup could not learn the flow's state after the run (" + run.restampFailure->message() +
           "), so updating from it will be refused as a conflict. Backup: " + run.backup;
  }
  return msg + "\nPut the flow back with: tavrine --update " + run.backup;
}

}  // namespace

int runUpdate(Io& io, const util::Context& ctx, const Options& args) {
  const bool json = args.JsonOutput();
  const ErrorFormat errors = ErrorFormatFor(json);
  const bool color = ColourWanted(io, args);
  std::optional<schema::FlowDef> def = checkDefinition(io, args.update, color, args.output, args.strict);
  // `checkDefinition` has already printed the problems, so a second message here would repeat
  // them.
  if (!def) return 1;
  if (def->SysID.empty() || !def->Metadata) return CommandError(io, kNeedsIdentities, errors);
  if (!util::IsSysID(def->SysID)) {
    return CommandError(io, "sys_id must be a 32-character hex string, got " + util::Quote(def->SysID), errors);
  }
  // Asked for after the file's own checks, so a bad definition is reported even when no instance
  // is given.
  if (args.instance.empty()) return CommandError(io, "--instance is required for --update", errors);
  auto client = InstanceClient(io, args);
  if (!client) return CommandError(io, client.error().message(), errors);

  // A flow with a part that could not be read would show its missing steps as removed.
  const auto loaded =
      FetchFlow(io, ctx, *client, def->SysID, model::WorkingCopyOptions(), FetchBar{"Fetching flow...", color});
  if (!loaded) return CommandError(io, loaded.error().message(), errors);
  const model::Flow& flow = **loaded;
  auto stamped = apply::StampedDefinitionCtx(ctx, *client, flow);
  if (!stamped) return CommandError(io, stamped.error().message(), errors);
  // `flow` and `current` refer into `loaded` and `stamped`, so those two results must stay alive
  // until the run is over.
  const schema::FlowDef& current = *stamped;
  auto ids = apply::RandomIds();
  auto review = apply::ReviewUpdateCtx(ctx, *client, flow, current, *def, *ids);
  if (!review) {
    // A conflict means the flow on the instance has moved on since the export, so this error alone
    // gets the advice to export again.
    const bool conflict = review.error().Is(util::ErrorKind::Conflict);
    return CommandError(io, review.error().message() + (conflict ? "\n" + exportAgain(def->SysID) : ""), errors);
  }
  const apply::FlowDiff& diff = review->diff;
  // Tested before the refusal and the plan, so a file that changes nothing ends with exit code 0
  // and leaves no backup.
  if (diff.empty()) {
    if (json) {
      io.out << apply::DiffJSON(diff) << "\n";
    } else {
      io.out << "No changes. The flow matches " << util::EscapeControls(args.update) << ".\n";
    }
    return 0;
  }
  // Coloured only on a terminal: the difference is a report for people.
  const apply::Colour colour = ReportColour(io, args) ? apply::Colour::On : apply::Colour::Off;
  if (review->refused) {
    // A dry run shows the difference first: the change the writes cannot
    // make is then named below it (JSON gives one object: the error).
    if (args.dryRun && !json) io.out << apply::DiffText(diff, colour);
    return CommandError(io, "this update cannot be made: " + review->refused->message(), errors);
  }
  // Relies on a review that was not refused having a plan. The reference points into `review`,
  // which must outlive the run.
  const apply::Plan& plan = *review->plan;
  // Printed for dry runs and real ones alike, and with JSON output too, where standard error is
  // free for warnings.
  for (const auto& n : plan.notes) io.err << "Warning: " << util::EscapeControls(n.text) << "\n";
  if (args.dryRun) {
    // The review with the exact calls under each change.
    io.out << (json ? apply::DiffJSON(diff, &plan) + "\n" : apply::DiffText(diff, colour, &plan));
    return 0;
  }

  // No progress with JSON output: standard error then holds nothing but warnings.
  // The backup's path is said once: in the result, or in the failure's message.
  std::optional<RunProgress> progress;
  // The callback ignores the path it is given and serves to start the progress. Until it is
  // called, and throughout with JSON output, `progress` stays empty, which is why the hooks test
  // it before use.
  apply::BackupPlace place{io.getenv("HOME"), std::chrono::system_clock::now(), [&](const std::string&) {
                             if (json) return;
                             progress.emplace(
                                 io, static_cast<int>(plan.calls.size()),
                                 [](int) { return std::string("Updating flow..."); }, "writes made", color);
                           }};
  apply::ApplyOptions options;
  options.progress = [&](size_t done, size_t) {
    if (progress) progress->Set(static_cast<int>(done));
  };
  // The undo needs a context of its own: after an interrupt `ctx` is already cancelled, and an
  // undo that watched it would stop at once.
  options.stopUndo = SecondInterrupt();
  options.undoing = [&](size_t writes) { SayUndoing(io, ctx, writes, progress); };
  auto run = apply::RunUpdateCtx(ctx, *client, current, plan, place, options);
  // Empty after an undo, because `SayUndoing` has reset it. Otherwise the bar must be erased
  // before a message or the result is printed on the same terminal line.
  if (progress) progress->Finish();
  // No outcome exists in this case. A run that began and then failed comes back as a value with
  // `outcome.error` set and is handled below.
  if (!run) return CommandError(io, run.error().message(), errors);
  const apply::ApplyOutcome& outcome = run->outcome;
  if (!outcome.ok()) {
    // The check just before the writes refused: nothing was sent.
    if (outcome.written == 0 && outcome.error->Is(util::ErrorKind::Conflict) && outcome.nothingLeft()) {
      return CommandError(io, outcome.error->message() + "\n" + exportAgain(def->SysID), errors);
    }
    return CommandError(io, failureMessage(*run), errors);
  }
  // The writes themselves succeeded, so this is a warning and the exit code stays 0.
  if (run->restampFailure) {
    io.err << "Warning: the backup keeps the flow's old change stamps, so --update of it will be refused as a "
              "conflict: "
           << util::EscapeControls(run->restampFailure->message()) << "\n";
  }
  const std::string& backup = run->backup;

  const std::string url = apply::DesignerURL(client->BaseURL(), def->SysID);
  if (json) {
    io.out << apply::UpdateResultJSON(def->SysID, def->Name, diff, plan.calls.size(), url, backup) << "\n";
    return 0;
  }
  io.out << "Updated " << util::EscapeControls(def->Name) << ": " << diff.Count(apply::ChangeKind::Added) << " added, "
         << apply::ChangedParts(diff) << " changed, " << diff.Count(apply::ChangeKind::Removed) << " removed.\n"
         << "The change is not published: review and publish it in Flow Designer: " << url << "\n"
         << "Backup of the flow as it was: " << util::EscapeControls(backup) << "\n";
  return 0;
}

}  // namespace cli
