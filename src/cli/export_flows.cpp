#include "cli/export_flows.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "convert/export_document.h"
#include "cli/progress_bar.h"
#include "model/assembly.h"
#include "apply/record_stamps.h"
#include "platform/os.h"
#include "sn/fetch_pipeline.h"
#include "util/content_hash.h"
#include "util/text.h"

namespace cli {

namespace {

// Flows fetched at once for each connection: a flow between two of its stages
// (decoding, starting the next stage's tasks) sends nothing, and another
// flow's requests keep its connection busy meanwhile.
constexpr size_t kFlowsPerConnection = 2;
// Fetches one flow, builds its document and writes it; never prints.
FlowOutcome exportOne(const util::Context& ctx, const sn::Client& client, const std::string& dir, const ExportJob& job,
                      convert::ExportForm form) {
  FlowOutcome out;
  std::ostringstream fetchWarnings;
  auto data = sn::FetchAllCtx(ctx, client, job.flow.sysID, sn::ActionIO::Skip, nullptr, fetchWarnings);
  // One warning per "Warning: " line; a line break inside one (instance text)
  // is shown escaped, as the export of one flow shows it.
  constexpr std::string_view kLead = "Warning: ";
  const std::string warningText = fetchWarnings.str();  // the lines below are views into it
  for (std::string_view line : util::Split(warningText, "\n")) {
    if (util::StartsWith(line, kLead)) {
      out.warnings.push_back(util::EscapeControls(line.substr(kLead.size())));
    } else if (!out.warnings.empty() && !line.empty()) {
      out.warnings.back() += "\\n" + util::EscapeControls(line);
    }
  }
  if (!data) {
    out.error = data.error();
    return out;
  }
  auto flow = model::BuildFlow(*data);
  if (!flow) {
    out.error = flow.error().Wrap("build flow model");
    return out;
  }
  auto exported = apply::ExportDocumentCtx(ctx, client, **flow, form);
  if (!exported) {
    out.error = exported.error();
    return out;
  }
  const convert::ExportedDocument& doc = *exported;
  for (const auto& n : doc.notes) out.warnings.push_back(convert::NoteText(n));
  // An interrupt that came while the document was built leaves the folder as it was.
  if (auto err = ctx.Err()) {
    out.error = *err;
    return out;
  }
  std::error_code ec;
  platform::ReplaceFile(dir, job.file, doc.text, ec);
  if (ec) {
    out.error = util::Error("write " + job.file + ": " + ec.message());
    return out;
  }
  out.written = true;
  out.sha256 = util::Sha256Hex(doc.text);
  return out;
}

// The bar over the flows, drawn on a terminal only; workers report to it under its lock.
class FlowProgress {
 public:
  FlowProgress(Io& io, int total, bool color) : total_(total) {
    if (io.errIsTerminal && total > 0) {
      bar_.emplace(io.err, total, description(0), color, [&io] { return ErrColumns(io); });
    }
  }
  void OneDone() {
    std::lock_guard<std::mutex> lock(mu_);
    ++done_;
    if (!bar_) return;
    bar_->Describe(description(done_));
    bar_->Set(done_);
  }
  void Finish() {
    if (bar_) bar_->Finish();
  }

 private:
  std::string description(int done) const {
    return "Exporting " + std::to_string(done) + "/" + std::to_string(total_) + " flows";
  }
  std::mutex mu_;
  int total_;
  int done_ = 0;
  std::optional<ProgressBar> bar_;
};

// Runs the jobs, kFlowsPerConnection per connection at once; a failed flow does not stop the others,
// an interrupt stops every worker before its next flow.
std::vector<FlowOutcome> runJobs(const util::Context& ctx, const sn::Client& client, const std::string& dir,
                                 const std::vector<ExportJob>& jobs, convert::ExportForm form, int connections,
                                 FlowProgress& progress) {
  std::vector<FlowOutcome> outcomes(jobs.size());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < jobs.size() && !ctx.Done(); i = next++) {
      outcomes[i] = exportOne(ctx, client, dir, jobs[i], form);
      progress.OneDone();
    }
  };
  std::vector<std::thread> threads;
  const size_t count = std::min(jobs.size(), static_cast<size_t>(connections) * kFlowsPerConnection);
  for (size_t t = 0; t < count; ++t) threads.emplace_back(work);
  for (auto& th : threads) th.join();
  return outcomes;
}

}  // namespace

std::vector<FlowOutcome> ExportFlows(Io& io, const util::Context& ctx, const sn::Client& client, const std::string& dir,
                                     const std::vector<ExportJob>& jobs, convert::ExportForm form, int connections,
                                     bool color) {
  FlowProgress progress(io, static_cast<int>(jobs.size()), color);
  std::vector<FlowOutcome> outcomes = runJobs(ctx, client, dir, jobs, form, connections, progress);
  progress.Finish();
  return outcomes;
}

}  // namespace cli
