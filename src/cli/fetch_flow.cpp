#include "cli/fetch_flow.h"

#include "cli/progress_bar.h"
#include "util/text.h"

namespace cli {

util::Result<std::shared_ptr<model::Flow>> FetchFlow(Io& io, const util::Context& ctx, const sn::Client& client,
                                                     const std::string& sysID, model::LoadOptions options,
                                                     const std::optional<FetchBar>& bar) {
  // The bar redraws its line in place, which only a terminal shows as meant;
  // in a log or a file it would leave fragments, so there it is left out.
  std::optional<ProgressBar> drawn;
  if (bar && io.errIsTerminal) {
    drawn.emplace(io.err, sn::kFetchStages, bar->description, bar->color, [&io] { return ErrColumns(io); });
    options.progress = [&drawn, color = bar->color](int stage, int total, const std::string& message) {
      drawn->Describe(StageDescription(stage, total, message, color));
      drawn->Set(stage - 1);
    };
  }
  auto loaded = model::LoadFlowCtx(ctx, client, sysID, options);
  // Warnings wait until the bar is erased, so they do not break its line. An
  // empty line parts the erased bar from what follows; without a bar there is
  // nothing to part, and standard error does not start with an empty line.
  if (drawn) {
    drawn->Finish();
    io.err << "\n";
  }
  if (!loaded) return loaded.error();
  WriteFetchWarnings(io, loaded->gaps);
  return std::move(loaded->flow);
}

// A warning quotes instance text: its control characters, line feeds too, are
// shown escaped, so that each warning stays one line.
void WriteFetchWarnings(Io& io, const std::vector<sn::FetchGap>& gaps) {
  for (const auto& gap : gaps) io.err << "Warning: " << util::EscapeControls(sn::GapText(gap)) << "\n";
}

}  // namespace cli
