/*
 * Turns a definition file into new flow records in stages, each of which ends the run on failure:
 * check the document, build the client, plan the calls, then apply them. The plan is the hinge: a
 * dry run prints it and stops, while a real run hands it to the apply step and afterwards takes
 * the flow's sys_id, name and record count from it. Errors from the client, plan and apply stages
 * and the final result follow the format `--output` asks for, while plan notes go to standard
 * error either way.
 */
#include "cli/create_command.h"

#include <optional>

#include "apply/apply_plan.h"
#include "apply/designer_url.h"
#include "apply/create_review.h"
#include "apply/plan_view.h"
#include "cli/build_client.h"
#include "cli/colour.h"
#include "cli/command_error.h"
#include "cli/run_progress.h"
#include "cli/undo_notice.h"
#include "cli/validate_command.h"
#include "util/text.h"

namespace cli {

namespace {

// What a failed run says: the cause, then what the undo did.
std::string failureMessage(const apply::ApplyOutcome& outcome) {
  // The error is dereferenced unchecked, so this may be called only once ok() has returned false.
  std::string msg = outcome.error->message();
  if (outcome.nothingLeft()) {
    msg +=
        "\nNothing was left behind: every record this run created was deleted again, and reading them back "
        "showed none of them.";
  } else if (outcome.leftBehind.empty()) {
    // The records are neither confirmed gone nor listed one by one here, so the wording comes from
    // UndoReport.
    msg += "\n" + apply::UndoReport(outcome);
    return msg;
  } else {
    msg += "\nThe undo did not take back " + std::to_string(outcome.leftBehind.size()) +
           " records this run created; delete them by hand:";
    for (const auto& r : outcome.leftBehind) {
      msg += "\n  " + r.table + " " + r.sysID + " (" + apply::LeftStateText(r.state) + ")";
    }
  }
  return msg;
}

}  // namespace

int runCreate(Io& io, const util::Context& ctx, const Options& args) {
  const bool json = args.JsonOutput();
  const ErrorFormat errors = ErrorFormatFor(json);
  const bool color = ColourWanted(io, args);
  // 1. The document, exactly as --validate reads it; nothing is sent for an invalid one.
  std::optional<schema::FlowDef> def = checkDefinition(io, args.create, color, args.output, args.strict);
  if (!def) return 1;
  if (args.instance.empty()) return CommandError(io, "--instance is required for --create", errors);
  // A dry run needs the instance and the client as well, since planning goes through them.
  auto client = InstanceClient(io, args);
  if (!client) return CommandError(io, client.error().message(), errors);

  auto ids = apply::RandomIds();
  auto plan = apply::PlanCreateCtx(ctx, *client, *def, *ids);
  if (!plan) return CommandError(io, plan.error().message(), errors);
  for (const auto& n : plan->notes) io.err << "Warning: " << util::EscapeControls(n.text) << "\n";

  if (args.dryRun) {
    if (json) {
      io.out << apply::PlanJSON(*plan) << "\n";
    } else {
      io.out << apply::PlanText(*plan, ReportColour(io, args) ? apply::Colour::On : apply::Colour::Off);
    }
    return 0;
  }

  // No progress with JSON output: standard error then holds nothing but warnings.
  std::optional<RunProgress> progress;
  if (!json) {
    progress.emplace(
        io, static_cast<int>(plan->calls.size()), [](int) { return std::string("Creating flow..."); },
        "records written", color);
  }
  apply::ApplyOptions options;
  // The count of finished calls drives the progress display; with JSON output `progress` is empty,
  // hence the check.
  options.progress = [&](size_t done, size_t) {
    if (progress) progress->Set(static_cast<int>(done));
  };
  options.stopUndo = SecondInterrupt();
  options.undoing = [&](size_t writes) { SayUndoing(io, ctx, writes, progress); };
  const apply::ApplyOutcome outcome = apply::ApplyPlanCtx(ctx, *client, *plan, options);
  // The progress display ends before any error or result text is printed.
  if (progress) progress->Finish();
  if (!outcome.ok()) return CommandError(io, failureMessage(outcome), errors);

  const std::string url = apply::DesignerURL(client->BaseURL(), plan->flowSysID);
  if (json) {
    io.out << apply::CreateResultJSON(*plan, url) << "\n";
    return 0;
  }
  io.out << "Created " << util::EscapeControls(util::Quote(plan->flowName)) << " (" << plan->flowSysID << ", "
         << plan->calls.size() << " records, draft and inactive)\n"
         << "Open it in Flow Designer: " << url << "\n";
  return 0;
}

}  // namespace cli
