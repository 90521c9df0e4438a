#include "cli/export_command.h"

#include "cli/build_client.h"
#include "cli/fetch_flow.h"
#include "convert/flow_to_yaml.h"
#include "convert/read_back.h"
#include "schema/flow_def.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace cli {

namespace {

void printNotes(Io& io, const convert::ExportNotes& notes) {
  for (const auto& n : notes) {
    io.err << "Warning: ";
    if (!n.step.empty()) io.err << "step " << util::Quote(n.step) << ": ";
    if (!n.input.empty()) io.err << util::Quote(n.input) << ": ";
    io.err << util::EscapeControls(n.what) << "\n";
  }
}

}  // namespace

int runExport(Io& io, const ExportArgs& a) {
  if (!util::IsSysID(a.sysID)) {
    io.err << "Error: sys_id must be a 32-character hex string, got " << util::Quote(a.sysID) << "\n";
    return 1;
  }
  if (a.instance.empty()) {
    io.err << "Error: --instance is required for --export\n";
    return 1;
  }
  auto client = buildClient(io, a.instance, a.user, a.pass, a.clientID, a.clientSecret);
  if (!client) {
    io.err << "Error: " << util::EscapeControlsKeepLines(client.error().message()) << "\n";
    return 1;
  }
  if (auto st = checkInstanceAddress(io, a.instance); !st) {
    io.err << "Error: " << util::EscapeControlsKeepLines(st.error().message()) << "\n";
    return 1;
  }
  const bool color = !a.noColor && io.getenv("NO_COLOR").empty();
  const auto built = FetchAndBuildFlow(io, a.ctx, *client, a.sysID, sn::ActionIO::Skip, "Fetching flow...", color);
  if (!built) return 1;
  const model::Flow& flow = *built;

  convert::ExportNotes notes;
  const schema::FlowDef def = convert::FlowToYAML(flow, a.withUUID, &notes);
  const std::string text = schema::Write(def);
  // What the document says is what a reader of it gets, or a warning says otherwise.
  if (auto readBack = schema::Parse(text)) {
    const convert::ExportNotes changed = convert::CompareReadBack(def, *readBack);
    notes.insert(notes.end(), changed.begin(), changed.end());
  } else {
    notes.push_back({"", "", "the written document does not read back: " + readBack.error().message()});
  }

  io.out << text;
  io.out.flush();
  // A failed write is reported once, for every command, when the command ends.
  if (!io.out) return 1;
  printNotes(io, notes);
  if (a.withUUID) {
    io.err << "Exported " << util::EscapeControls(flow.Name) << " with identity metadata (sys_id, step UIUIDs, _metadata)\n";
  } else {
    io.err << "Exported " << util::EscapeControls(flow.Name) << " (clean, no identity metadata)\n";
  }
  return 0;
}

}  // namespace cli
