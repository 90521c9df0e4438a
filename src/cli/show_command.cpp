#include "cli/show_command.h"

#include <sstream>

#include "cli/exit_error.h"
#include "cli/fetch_flow.h"
#include "model/assembly.h"
#include "model/flow_json.h"
#include "render/text.h"
#include "render/tree.h"
#include "render/yaml.h"
#include "sn/fetch_pipeline.h"
#include "util/text.h"

namespace cli {

namespace {

// The inputs view shows each action's input and output schemas.
sn::ActionIO actionIO(const ShowArgs& a) { return a.inputs ? sn::ActionIO::Fetch : sn::ActionIO::Skip; }

// Writes the chosen view: "full" is the text report and the tree.
void writeView(Io& io, const model::Flow& f, const ShowArgs& a) {
  const bool full = a.format == "full";
  if (full || a.format == "text") render::Text(io.out, f, a.inputs, a.values, a.color);
  if (full) io.out << "\n";
  if (full || a.format == "tree") render::Tree(io.out, f, a.inputs, a.values, a.color);
  if (a.format == "yaml") render::YAML(io.out, f, a.inputs, a.values, a.color);
  io.out.flush();
}

int showJSON(Io& io, const ShowArgs& a) {
  std::ostringstream warnings;
  auto data = sn::FetchAllCtx(a.ctx, a.client, a.sysID, actionIO(a), nullptr, warnings);
  WriteFetchWarnings(io, warnings.str());
  if (!data) return exitError(io, a.output, data.error().message());
  auto flow = model::BuildFlow(*data);
  if (!flow) return exitError(io, a.output, "building flow model: " + flow.error().message());
  model::WriteFlowJSON(**flow, io.out);
  io.out.flush();
  return 0;
}

}  // namespace

int runShow(Io& io, const ShowArgs& a) {
  if (a.json) return showJSON(io, a);

  const auto built = FetchAndBuildFlow(io, a.ctx, a.client, a.sysID, actionIO(a), "Fetching flow record...", a.color);
  if (!built) return 1;
  const model::Flow& f = *built;
  io.err << "Flow: " << util::EscapeControls(f.Name) << " (" << util::EscapeControls(f.Type) << ", "
         << util::EscapeControls(f.Status) << ")\n"
         << "Steps: " << f.Steps.size() << " top-level, Inputs: " << f.Inputs.size()
         << ", Outputs: " << f.Outputs.size() << ", Variables: " << f.Variables.size() << "\n\n";
  io.err.flush();
  writeView(io, f, a);
  return 0;
}

}  // namespace cli
