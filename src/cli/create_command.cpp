#include "cli/create_command.h"

#include <optional>

#include "apply/apply_plan.h"
#include "apply/designer_url.h"
#include "apply/create_review.h"
#include "apply/plan_view.h"
#include "cli/build_client.h"
#include "cli/command_error.h"
#include "cli/progress_bar.h"
#include "cli/validate_command.h"
#include "util/text.h"

namespace cli {

namespace {

// What a failed run says: the cause, then what the undo did.
std::string failureMessage(const apply::ApplyOutcome& outcome) {
  std::string msg = outcome.error->message();
  if (outcome.leftBehind.empty()) {
    msg += "\nNothing was left behind: every record this run created was deleted again.";
    return msg;
  }
  msg += "\nThe undo failed for " + std::to_string(outcome.leftBehind.size()) +
         " records this run created; delete them by hand:";
  for (const auto& r : outcome.leftBehind) msg += "\n  " + r.table + " " + r.sysID;
  return msg;
}

}  // namespace

int runCreate(Io& io, const util::Context& ctx, const Options& args) {
  const bool json = args.JsonOutput();
  const ErrorFormat errors = ErrorFormatFor(json);
  const bool color = !args.noColor && io.getenv("NO_COLOR").empty() && !json;
  // 1. The document, exactly as --validate reads it; nothing is sent for an invalid one.
  std::optional<schema::FlowDef> def = checkDefinition(io, args.create, color, args.output, args.strict);
  if (!def) return 1;
  if (args.instance.empty()) return CommandError(io, "--instance is required for --create", errors);
  auto client = buildClient(io, args.instance, args.user, args.pass, args.clientID, args.clientSecret);
  if (!client) return CommandError(io, client.error().message(), errors);
  if (auto st = checkInstanceAddress(io, args.instance); !st) return CommandError(io, st.error().message(), errors);

  auto ids = apply::RandomIds();
  auto plan = apply::PlanCreateCtx(ctx, *client, *def, *ids);
  if (!plan) return CommandError(io, plan.error().message(), errors);
  for (const auto& n : plan->notes) io.err << "Warning: " << util::EscapeControls(n.text) << "\n";

  if (args.dryRun) {
    if (json) {
      io.out << apply::PlanJSON(*plan) << "\n";
    } else {
      io.out << apply::PlanText(*plan, color ? apply::Colour::On : apply::Colour::Off);
    }
    return 0;
  }

  std::optional<ProgressBar> bar;
  if (io.errIsTerminal && !json) {
    bar.emplace(io.err, static_cast<int>(plan->calls.size()), "Creating flow...", color,
                [&io] { return ErrColumns(io); });
  }
  apply::ApplyOptions options;
  options.progress = [&](size_t done, size_t) {
    if (bar) bar->Set(static_cast<int>(done));
  };
  const apply::ApplyOutcome outcome = apply::ApplyPlanCtx(ctx, *client, *plan, options);
  if (bar) bar->Finish();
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
