#include "cli/export_all_command.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <set>

#include "cli/build_client.h"
#include "cli/colour.h"
#include "cli/command_error.h"
#include "cli/export_flows.h"
#include "cli/export_plan.h"
#include "convert/export_manifest.h"
#include "platform/os.h"
#include "sn/flow_list.h"
#include "util/content_hash.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace cli {

namespace {

constexpr int kMaxConnections = 64;
// The manifest and each file of the folder are read whole (to parse them, to
// hash them); a file larger than this counts as unreadable, and so as changed.
constexpr size_t kMaxReadBytes = 64 * 1024 * 1024;

util::Result<int> parseConnections(const std::string& text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > kMaxConnections) {
    return util::Error("--connections must be a whole number from 1 to " + std::to_string(kMaxConnections) + ", got " +
                       util::Quote(text));
  }
  return n;
}

util::Result<sn::FlowSelection> selectionFrom(const Options& o) {
  if (o.scope.empty() == o.query.empty()) {
    return util::Error(o.scope.empty() ? "--export-all needs --scope <scope> or --query <encoded query>"
                                       : "give --export-all either --scope or --query, not both");
  }
  sn::FlowSelection s{o.scope.empty() ? sn::FlowSelector::Query : sn::FlowSelector::Scope,
                      o.scope.empty() ? o.query : o.scope};
  if (auto st = sn::CheckFlowSelection(s); !st) return st.error();
  return s;
}

std::string fileHash(const std::string& dir, const std::string& file) {
  std::error_code ec;
  size_t found = 0;
  const std::string bytes = platform::ReadFileUpTo(platform::JoinPath(dir, file), kMaxReadBytes, found, ec);
  if (ec || found > kMaxReadBytes) return "";
  return util::Sha256Hex(bytes);
}

// The folder's manifest; an empty one when there is none yet. One that cannot
// be read is set aside with a warning: every flow is then fetched again.
convert::Manifest readManifest(const std::string& dir, std::vector<std::string>& warnings) {
  const std::string path = platform::JoinPath(dir, convert::kManifestName);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return {};
  size_t found = 0;
  const std::string text = platform::ReadFileUpTo(path, kMaxReadBytes, found, ec);
  util::Result<convert::Manifest> m = ec                      ? util::Error(ec.message())
                                      : found > kMaxReadBytes ? util::Error("too large")
                                                              : convert::ParseManifest(text);
  if (m) return *m;
  warnings.push_back(std::string(convert::kManifestName) + " cannot be read (" +
                     util::EscapeControls(m.error().message()) + "); every flow is exported again");
  return {};
}

// The flows listed, each once; a listed row without a proper sys_id is left out with a warning.
std::vector<ListedFlow> listedFlows(const std::vector<sn::SNFlow>& rows, std::vector<std::string>& warnings) {
  std::vector<ListedFlow> out;
  std::set<std::string> seen;
  for (const auto& r : rows) {
    if (!util::IsSysID(r.SysID.Value)) {
      warnings.push_back("the instance listed a flow with the sys_id " + util::Quote(r.SysID.Value) +
                         ", which is not one; it is left out");
      continue;
    }
    if (!seen.insert(r.SysID.Value).second) continue;
    out.push_back({r.SysID.Value, r.Name.Value, r.Type.Value, r.Status.Value, r.SysUpdatedOn.Value});
  }
  return out;
}

convert::ManifestEntry entryFor(const ExportJob& job, const FlowOutcome& outcome) {
  const ListedFlow& f = job.flow;
  return {f.name, f.sysID, f.type, f.status, f.updatedOn, job.file, outcome.sha256, true};
}

std::string shown(const std::string& name, const std::string& sysID) { return util::Quote(name) + " (" + sysID + ")"; }

}  // namespace

int runExportAll(Io& io, const util::Context& ctx, const Options& o) {
  auto selection = selectionFrom(o);
  if (!selection) return CommandError(io, selection.error().message());
  auto connections = parseConnections(o.connections);
  if (!connections) return CommandError(io, connections.error().message());
  if (o.instance.empty()) return CommandError(io, "--instance is required for --export-all");

  // One bound on connections for every flow fetched at once.
  auto client = InstanceClient(io, o, static_cast<size_t>(*connections));
  if (!client) return CommandError(io, client.error().message());
  const bool color = ColourWanted(io, o);
  const convert::ExportForm form = o.withUUID ? convert::ExportForm::WithIdentities : convert::ExportForm::Clean;

  auto rows = sn::ListFlowsCtx(ctx, *client, *selection);
  if (!rows) return CommandError(io, rows.error().message());
  // The folder is made once there is something to put in it.
  const std::string& dir = o.exportAll;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec || !std::filesystem::is_directory(dir, ec)) {
    return CommandError(io, "cannot use the folder " + util::Quote(dir) + (ec ? ": " + ec.message() : ""));
  }
  std::vector<std::string> warnings;
  const convert::Manifest previous = readManifest(dir, warnings);
  const std::vector<ListedFlow> listed = listedFlows(*rows, warnings);
  const ExportPlan plan =
      PlanExport(previous, listed, form, [&dir](const std::string& file) { return fileHash(dir, file); });

  const std::vector<FlowOutcome> outcomes = ExportFlows(io, ctx, *client, dir, plan.fetch, form, *connections, color);

  // The manifest: unchanged flows, those written now, the previous entry of
  // one that failed or was not reached, and those gone from the instance.
  convert::Manifest next{form, plan.unchanged};
  std::vector<std::string> failures;
  size_t written = 0;
  for (size_t i = 0; i < plan.fetch.size(); ++i) {
    const ExportJob& job = plan.fetch[i];
    const FlowOutcome& out = outcomes[i];
    for (const auto& w : out.warnings) warnings.push_back(util::EscapeControls(job.file) + ": " + w);
    if (out.written) {
      ++written;
      next.flows.push_back(entryFor(job, out));
      continue;
    }
    if (job.previous) next.flows.push_back(*job.previous);
    if (out.error && !out.error->Is(util::ErrorKind::Cancelled)) {
      failures.push_back(shown(job.flow.name, job.flow.sysID) + ": " + out.error->message());
    }
  }
  next.flows.insert(next.flows.end(), plan.gone.begin(), plan.gone.end());
  std::sort(next.flows.begin(), next.flows.end(), [](const auto& a, const auto& b) { return a.sysID < b.sysID; });

  // A renamed flow's old file goes, unless another flow's file has that name now.
  std::set<std::string> kept;
  for (const auto& e : next.flows) kept.insert(util::ToLower(e.file));
  for (size_t i = 0; i < plan.fetch.size(); ++i) {
    const ExportJob& job = plan.fetch[i];
    if (!outcomes[i].written || job.previousFile.empty() || kept.count(util::ToLower(job.previousFile)) > 0) continue;
    std::error_code ignored;  // a file already gone is as good as removed
    platform::RemoveFile(platform::JoinPath(dir, job.previousFile), ignored);
  }

  platform::ReplaceFile(dir, convert::kManifestName, convert::ManifestJSON(next), ec);
  if (ec) return CommandError(io, std::string("write ") + convert::kManifestName + ": " + ec.message());

  for (const auto& w : warnings) io.err << "Warning: " << w << "\n";
  for (const auto& g : plan.gone) {
    io.err << "Gone from the instance, file kept: " << util::EscapeControls(g.file) << " ("
           << util::EscapeControls(shown(g.name, g.sysID)) << ")\n";
  }
  for (const auto& f : failures) io.err << "Failed: " << util::EscapeControls(f) << "\n";
  io.err << "Export into " << util::EscapeControls(dir) << ": " << listed.size() << " flows, " << written
         << " written, " << plan.unchanged.size() << " unchanged, " << failures.size() << " failed\n";
  if (auto err = ctx.Err()) return CommandError(io, err->message());
  return failures.empty() ? 0 : 1;
}

}  // namespace cli
