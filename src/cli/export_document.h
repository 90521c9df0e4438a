#pragma once

#include <string>

#include "convert/export_notes.h"
#include "convert/flow_to_def.h"
#include "model/flow.h"

namespace cli {

// A flow's definition document as export writes it, and what it leaves out
// or does not read back as written.
struct ExportedDocument {
  std::string text;
  convert::ExportNotes notes;
};

// Converts the flow, writes the document and reads it back, noting every
// difference between what was meant and what a reader gets.
ExportedDocument ExportDocument(const model::Flow& flow, convert::ExportForm form);

// One note as a warning says it, without the "Warning: " lead: the step and
// input quoted, the instance's text with its control characters escaped.
std::string NoteText(const convert::ExportNote& note);

}  // namespace cli
