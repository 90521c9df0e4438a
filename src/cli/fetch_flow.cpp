#include "cli/fetch_flow.h"

#include <optional>
#include <sstream>

#include "cli/command_error.h"
#include "cli/progress_bar.h"
#include "model/assembly.h"
#include "util/text.h"

namespace cli {

namespace {

// Fetches everything about one flow behind the progress bar.
util::Result<sn::FlowData> fetchFlowWithProgress(Io& io, const util::Context& ctx, const sn::Client& client,
                                                 const std::string& sysID, sn::ActionIO actionIO,
                                                 const std::string& description, bool color) {
  // The bar redraws its line in place, which only a terminal shows as meant;
  // in a log or a file it would leave fragments, so there it is left out.
  std::optional<ProgressBar> bar;
  if (io.errIsTerminal) {
    bar.emplace(io.err, sn::kFetchStages, description, color, [&io] { return ErrColumns(io); });
  }
  auto progress = [&](int stage, int total, const std::string& message) {
    if (!bar) return;
    bar->Describe(StageDescription(stage, total, message, color));
    bar->Set(stage - 1);
  };
  // Warnings wait until the bar is erased, so they do not break its line.
  std::ostringstream warnings;
  auto data = sn::FetchAllCtx(ctx, client, sysID, actionIO, progress, warnings);
  if (bar) bar->Finish();
  WriteFetchWarnings(io, warnings.str());
  io.err << "\n";
  return data;
}

}  // namespace

std::shared_ptr<model::Flow> FetchAndBuildFlow(Io& io, const util::Context& ctx, const sn::Client& client,
                                               const std::string& sysID, sn::ActionIO actionIO,
                                               const std::string& description, bool color) {
  auto data = fetchFlowWithProgress(io, ctx, client, sysID, actionIO, description, color);
  if (!data) {
    CommandError(io, data.error().message());
    return nullptr;
  }
  auto built = model::BuildFlow(*data);
  if (!built) {
    CommandError(io, built.error().message(), ErrorFormat::Text, "Error building flow model: ");
    return nullptr;
  }
  return *built;
}

// Warnings quote instance text: its control characters are shown escaped,
// line feeds too, but for the one that ends each "Warning: " line.
void WriteFetchWarnings(Io& io, const std::string& text) {
  const auto lines = util::Split(text, "\n");
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      const bool next = util::StartsWith(lines[i], "Warning: ") || i + 1 == lines.size();
      io.err << (next ? "\n" : "\\n");
    }
    io.err << util::EscapeControls(lines[i]);
  }
}

}  // namespace cli
