/*
 * Fetches one flow and writes its definition to standard output, keeping warnings and the closing
 * summary on standard error so that redirected output holds the document alone. The checks, the
 * fetch and the conversion all come before the first byte of output, so a failure in them leaves
 * no partial document.
 */
#include "cli/export_command.h"

#include "apply/record_stamps.h"
#include "cli/build_client.h"
#include "cli/colour.h"
#include "cli/command_error.h"
#include "cli/fetch_flow.h"
#include "convert/export_document.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace cli {

namespace {

void printNotes(Io& io, const convert::ExportNotes& notes) {
  for (const auto& n : notes) io.err << "Warning: " << convert::NoteText(n) << "\n";
}

}  // namespace

int runExport(Io& io, const util::Context& ctx, const Options& o) {
  // Checked before the client is built, so a malformed id costs no request.
  if (!util::IsSysID(o.exportID)) {
    return CommandError(io, "sys_id must be a 32-character hex string, got " + util::Quote(o.exportID));
  }
  if (o.instance.empty()) return CommandError(io, "--instance is required for --export");
  auto client = InstanceClient(io, o);
  if (!client) return CommandError(io, client.error().message());
  const bool color = ColourWanted(io, o);
  // A flow with a part that could not be read would be exported without it.
  const auto built = FetchFlow(io, ctx, *client, o.exportID,
                               o.withUUID ? model::WorkingCopyOptions() : model::LoadOptions(model::Gaps::Refused),
                               FetchBar{"Fetching flow...", color});
  if (!built) return CommandError(io, built.error().message());
  const model::Flow& flow = **built;

  // `withUUID` picks both the load options above and the form here; the two choices must stay in
  // step.
  const auto exported = apply::ExportDocumentCtx(
      ctx, *client, flow, o.withUUID ? convert::ExportForm::WithIdentities : convert::ExportForm::Clean);
  if (!exported) return CommandError(io, exported.error().message());
  io.out << exported->text;
  io.out.flush();
  // A failed write is reported once, for every command, when the command ends.
  if (!io.out) return 1;
  // Notes and summary come after the stream has accepted the document, so a failed write is not
  // followed by an "Exported" line.
  printNotes(io, exported->notes);
  if (o.withUUID) {
    io.err << "Exported " << util::EscapeControls(flow.Name)
           << " with identity metadata (sys_id, step UIUIDs, _metadata)\n";
  } else {
    io.err << "Exported " << util::EscapeControls(flow.Name) << " (clean, no identity metadata)\n";
  }
  return 0;
}

}  // namespace cli
