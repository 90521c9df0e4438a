#include "cli/create_command.h"

#include <optional>

#include "apply/apply_plan.h"
#include "apply/encode_flow.h"
#include "apply/layout.h"
#include "apply/plan_view.h"
#include "apply/resolve_names.h"
#include "cli/build_client.h"
#include "cli/command_error.h"
#include "cli/designer_url.h"
#include "cli/progress_bar.h"
#include "cli/validate_command.h"
#include "sn/records.h"
#include "sn/table_query.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace cli {

namespace {

// Flows of the same name already on the instance: names are not unique, so
// creating makes one more, which the plan and the result say.
std::vector<std::string> sameNamed(const util::Context& ctx, const sn::Client& client, const std::string& name) {
  std::vector<std::string> ids;
  // A caret would end the encoded query's term; such names are not looked up.
  if (name.empty() || name.find('^') != std::string::npos) return ids;
  auto rows =
      sn::query<sn::SNFlow>(ctx, client, "sys_hub_flow", {{"sysparm_query", "name=" + name}, {"sysparm_limit", "20"}});
  if (!rows) return ids;
  for (const auto& r : *rows) {
    if (r.Name.Value == name) ids.push_back(r.SysID.Value);
  }
  return ids;
}

std::string sameNameNote(const std::string& name, const std::vector<std::string>& ids) {
  return "a flow named " + util::Quote(name) + " already exists (" + util::Join(ids, ", ") +
         "); this creates another one";
}

std::string resultJSON(const apply::Plan& plan, const std::string& url) {
  std::string out;
  util::JsonWriter w(out, 2);
  w.BeginObject();
  w.Key("sys_id");
  w.String(plan.flowSysID);
  w.Key("name");
  w.String(plan.flowName);
  w.Key("url");
  w.String(url);
  w.Key("records");
  w.Int(static_cast<int64_t>(plan.calls.size()));
  w.EndObject();
  w.Flush();
  return out;
}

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

  // Pills are checked before any request: a first encoding with stand-in names.
  auto ids = apply::RandomIds();
  const apply::Layout layout = apply::LayOut(*def, *ids);
  if (auto check = apply::EncodeFlow(*def, layout, apply::ResolvedNames{}, *ids); !check) {
    return CommandError(io, check.error().message(), errors);
  }

  // 2. Names, then 3. the plan.
  auto names = apply::ResolveNamesCtx(ctx, *client, layout);
  if (!names) return CommandError(io, names.error().message(), errors);
  auto plan = apply::EncodeFlow(*def, layout, *names, *ids);
  if (!plan) return CommandError(io, plan.error().message(), errors);
  if (const auto same = sameNamed(ctx, *client, def->Name); !same.empty()) {
    plan->notes.push_back(sameNameNote(def->Name, same));
  }
  for (const auto& n : plan->notes) io.err << "Warning: " << util::EscapeControls(n) << "\n";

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

  const std::string url = DesignerURL(client->BaseURL(), plan->flowSysID);
  if (json) {
    io.out << resultJSON(*plan, url) << "\n";
    return 0;
  }
  io.out << "Created " << util::EscapeControls(util::Quote(plan->flowName)) << " (" << plan->flowSysID << ", "
         << plan->calls.size() << " records, draft and inactive)\n"
         << "Open it in Flow Designer: " << url << "\n";
  return 0;
}

}  // namespace cli
