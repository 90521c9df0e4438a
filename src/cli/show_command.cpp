#include <optional>
#include <sstream>

#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "model/assembly.h"
#include "model/flow_json.h"
#include "render/text.h"
#include "render/tree.h"
#include "render/yaml.h"
#include "sn/fetch_pipeline.h"
#include "util/text.h"

namespace cli {

namespace {

// Writes the chosen view; false when that view is not part of this build yet.
bool writeView(Io& io, const model::Flow& f, const ShowArgs& a) {
  if (a.format == "full") {
    render::Text(io.out, f, a.inputs, a.values, a.color);
    io.out << "\n";
    render::Tree(io.out, f, a.inputs, a.values, a.color);
  } else if (a.format == "text") {
    render::Text(io.out, f, a.inputs, a.values, a.color);
  } else if (a.format == "tree") {
    render::Tree(io.out, f, a.inputs, a.values, a.color);
  } else if (a.format == "yaml") {
    render::YAML(io.out, f, a.inputs, a.values, a.color);
  } else {
    return false;
  }
  io.out.flush();
  return true;
}

// Warnings quote instance text: its control characters are shown escaped,
// line feeds too, but for the one that ends each "Warning: " line.
void writeWarnings(Io& io, const std::ostringstream& warnings) {
  const std::string text = warnings.str();
  const auto lines = util::Split(text, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      const bool next = util::StartsWith(lines[i], "Warning: ") || i + 1 == lines.size();
      io.err << (next ? "\n" : "\\n");
    }
    io.err << util::EscapeControls(lines[i]);
  }
}

int showJSON(Io& io, const ShowArgs& a) {
  std::ostringstream warnings;
  auto data = sn::FetchAllCtx(a.ctx, a.client, a.sysID, a.inputs, nullptr, warnings);
  writeWarnings(io, warnings);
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

  // The bar redraws its line in place, which only a terminal shows as meant;
  // in a log or a file it would leave fragments, so there it is left out.
  std::optional<ProgressBar> bar;
  if (io.errIsTerminal) {
    bar.emplace(io.err, sn::kFetchStages, "Fetching flow record...", a.color, [&io] { return ErrColumns(io); });
  }
  auto progress = [&](int stage, int total, const std::string& message) {
    if (!bar) return;
    bar->Describe(StageDescription(stage, total, message, a.color));
    bar->Set(stage - 1);
  };
  // Warnings wait until the bar is erased, so they do not break its line.
  std::ostringstream warnings;
  auto data = sn::FetchAllCtx(a.ctx, a.client, a.sysID, a.inputs, progress, warnings);
  if (bar) bar->Finish();
  writeWarnings(io, warnings);
  io.err << "\n";
  if (!data) {
    io.err << "Error: " << util::EscapeControlsKeepLines(data.error().message()) << "\n";
    return 1;
  }
  auto built = model::BuildFlow(*data);
  if (!built) {
    io.err << "Error building flow model: " << util::EscapeControlsKeepLines(built.error().message()) << "\n";
    return 1;
  }
  const model::Flow& f = **built;
  io.err << "Flow: " << util::EscapeControls(f.Name) << " (" << util::EscapeControls(f.Type) << ", "
         << util::EscapeControls(f.Status) << ")\n"
         << "Steps: " << f.Steps.size() << " top-level, Inputs: " << f.Inputs.size()
         << ", Outputs: " << f.Outputs.size() << ", Variables: " << f.Variables.size() << "\n\n";
  io.err.flush();
  if (!writeView(io, f, a)) {
    io.err << "Error: the " << a.format << " view is not built yet\n";
    return 1;
  }
  return 0;
}

}  // namespace cli
