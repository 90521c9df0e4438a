/*
 * Checks the options for one flow, fetches it and prints it as JSON or in a chosen view. `runShow`
 * makes the checks and packs the results in `ShowArgs`, which one of the two printers then uses
 * for both the fetch and the output. In text form the summary goes to standard error and the view
 * to standard output, so redirected output holds just the view.
 */
#include "cli/show_command.h"

#include <optional>

#include "cli/build_client.h"
#include "cli/colour.h"
#include "cli/command_error.h"
#include "cli/fetch_flow.h"
#include "model/flow_json.h"
#include "render/views.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace cli {

namespace {

// What the checked options ask the show command for.
struct ShowArgs {
  util::Context ctx;
  // Refers to the client held in `runShow`, so a `ShowArgs` must not outlive that call.
  const sn::Client& client;
  std::string sysID;
  render::View view;
  bool inputs = false;
  bool values = false;
  bool color = false;
};

// The inputs view shows each action's input and output schemas.
sn::ActionIO actionIO(const ShowArgs& a) { return a.inputs ? sn::ActionIO::Fetch : sn::ActionIO::Skip; }

// Writes the chosen view: "full" is the text report and the tree.
void writeView(Io& io, const model::Flow& f, const ShowArgs& a) {
  const render::Options opts{.ShowInputs = a.inputs, .ShowValues = a.values, .Color = a.color};
  render::WriteView(io.out, f, a.view, opts);
  io.out.flush();
}

// The inputs flag decides what is fetched as well as what is shown.
model::LoadOptions loadOptions(const ShowArgs& a) { return model::LoadOptions(model::Gaps::Allowed, actionIO(a)); }

int showJSON(Io& io, const ShowArgs& a) {
  auto flow = FetchFlow(io, a.ctx, a.client, a.sysID, loadOptions(a), std::nullopt);
  if (!flow) return CommandError(io, flow.error().message(), ErrorFormat::Json);
  model::WriteFlowJSON(**flow, io.out);
  io.out.flush();
  return 0;
}

int showText(Io& io, const ShowArgs& a) {
  auto built = FetchFlow(io, a.ctx, a.client, a.sysID, loadOptions(a), FetchBar{"Fetching flow record...", a.color});
  if (!built) return CommandError(io, built.error().message());
  const model::Flow& f = **built;
  io.err << "Flow: " << util::EscapeControls(f.Name) << " (" << util::EscapeControls(f.Type) << ", "
         << util::EscapeControls(f.Status) << ")\n"
         << "Steps: " << f.Steps.size() << " top-level, Inputs: " << f.Inputs.size()
         << ", Outputs: " << f.Outputs.size() << ", Variables: " << f.Variables.size() << "\n\n";
  // Flushed before the view, so that the summary comes first when both streams share a terminal.
  io.err.flush();
  writeView(io, f, a);
  return 0;
}

}  // namespace

int runShow(Io& io, const util::Context& ctx, const Options& o) {
  // A missing option gives the plain usage text even with JSON output; the later checks follow the
  // chosen error format.
  if (o.instance.empty() || o.sysID.empty()) {
    io.err << kUsageText;
    return 1;
  }
  const ErrorFormat errors = ErrorFormatFor(o.JsonOutput());
  if (!util::IsSysID(o.sysID)) {
    return CommandError(io, "sys-id must be a 32-character hex string, got " + util::Quote(o.sysID), errors);
  }
  auto client = InstanceClient(io, o);
  if (!client) return CommandError(io, client.error().message(), errors);
  // An unknown format is refused with JSON output too, although `showJSON` does not use the view.
  const std::optional<render::View> view = render::ViewNamed(o.format);
  if (!view) {
    return CommandError(io, "invalid format " + util::Quote(o.format) + " (must be full, text, tree, or yaml)", errors);
  }
  const bool color = o.format != "yaml" && ColourWanted(io, o);
  const ShowArgs args{ctx, *client, o.sysID, *view, o.inputs, o.values, color};
  return o.JsonOutput() ? showJSON(io, args) : showText(io, args);
}

}  // namespace cli
