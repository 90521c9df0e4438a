/*
 * Writes a flow definition as text, then parses that text again and turns the differences found
 * into notes. ExportDocument only puts the conversion in front and leaves the rest to
 * WriteDocument.
 */
#include "convert/export_document.h"

#include "convert/read_back.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "util/text.h"

namespace convert {

std::string NoteText(const ExportNote& n) {
  std::string out;
  if (!n.step.empty()) out += "step " + util::Quote(n.step) + ": ";
  if (!n.input.empty()) out += util::Quote(n.input) + ": ";
  return out + util::EscapeControls(n.what);
}

ExportedDocument ExportDocument(const model::Flow& flow, ExportForm form) {
  ExportNotes notes;
  // The conversion fills the notes, so it must finish before they are moved on.
  const schema::FlowDef def = FlowToDef(flow, form, &notes);
  return WriteDocument(def, std::move(notes));
}

ExportedDocument WriteDocument(const schema::FlowDef& def, ExportNotes notes) {
  ExportedDocument out;
  out.notes = std::move(notes);
  out.text = schema::Write(def);
  // What the document says is what a reader of it gets, or a note says otherwise.
  if (auto readBack = schema::Parse(out.text)) {
    const ExportNotes changed = CompareReadBack(def, *readBack);
    out.notes.insert(out.notes.end(), changed.begin(), changed.end());
  } else {
    // The text is still returned in this case; the note is what tells the caller.
    out.notes.push_back({"", "", "the written document does not read back: " + readBack.error().message()});
  }
  return out;
}

}  // namespace convert
