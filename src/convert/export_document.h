#pragma once

#include <string>

#include "convert/export_notes.h"
#include "convert/flow_to_def.h"
#include "model/flow.h"

namespace convert {

// A flow written as a flow definition, and what it does not carry as it is.
struct ExportedDocument {
  std::string text;
  ExportNotes notes;
};

// A note as one line: `step "name": "input": what`, control characters escaped.
std::string NoteText(const ExportNote& note);

// Converts the flow, writes the document and reads it back: whatever a reader
// of the text would get differently from what was written becomes a note.
ExportedDocument ExportDocument(const model::Flow& flow, ExportForm form);

// The same for a document already converted (whose metadata the caller may
// have completed), with the notes its conversion gave.
ExportedDocument WriteDocument(const schema::FlowDef& def, ExportNotes notes);

}  // namespace convert
