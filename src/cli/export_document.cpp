/*
 * Builds the export text and tests it by parsing it again: notes from the conversion come first,
 * then those from comparing the parsed result with the definition it was written from.
 */
#include "cli/export_document.h"

#include "convert/read_back.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "util/text.h"

namespace cli {

ExportedDocument ExportDocument(const model::Flow& flow, convert::ExportForm form) {
  ExportedDocument doc;
  const schema::FlowDef def = convert::FlowToDef(flow, form, &doc.notes);
  doc.text = schema::Write(def);
  // What the document says is what a reader of it gets, or a warning says otherwise.
  if (auto readBack = schema::Parse(doc.text)) {
    const convert::ExportNotes changed = convert::CompareReadBack(def, *readBack);
    doc.notes.insert(doc.notes.end(), changed.begin(), changed.end());
  } else {
    // The text is still returned; the caller learns of this from the notes alone.
    doc.notes.push_back({"", "", "the written document does not read back: " + readBack.error().message()});
  }
  return doc;
}

// An empty step or input drops its prefix, so a note with neither reads as its message alone.
std::string NoteText(const convert::ExportNote& n) {
  std::string out;
  if (!n.step.empty()) out += "step " + util::Quote(n.step) + ": ";
  if (!n.input.empty()) out += util::Quote(n.input) + ": ";
  out += util::EscapeControls(n.what);
  return out;
}

}  // namespace cli
