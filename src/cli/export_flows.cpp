#include "cli/export_flows.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "convert/export_document.h"
#include "apply/record_stamps.h"
#include "cli/run_progress.h"
#include "model/load_flow.h"
#include "platform/os.h"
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
  // A flow with a part that could not be read would be written without it,
  // and then taken for current: it fails, and the next run fetches it again.
  auto loaded =
      model::LoadFlowCtx(ctx, client, job.flow.sysID,
                         form == convert::ExportForm::WithIdentities ? model::WorkingCopyOptions()
                                                                     : model::LoadOptions(model::Gaps::Refused));
  if (!loaded) {
    out.error = loaded.error();
    return out;
  }
  auto exported = apply::ExportDocumentCtx(ctx, client, *loaded->flow, form);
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

// The count of flows done, which workers share.
class FlowProgress {
 public:
  FlowProgress(Io& io, int total, bool color)
      : progress_(
            io, total,
            [total](int done) { return "Exporting " + std::to_string(done) + "/" + std::to_string(total) + " flows"; },
            "flows exported", color) {}
  void OneDone() { progress_.Set(++done_); }
  void Finish() { progress_.Finish(); }

 private:
  std::atomic<int> done_{0};
  RunProgress progress_;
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
