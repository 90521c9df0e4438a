#pragma once

#include "convert/export_notes.h"
#include "schema/flow_def.h"

namespace convert {

// Compares a document with what was read back from its written text and notes
// every step input, step field or header field that came back different, so
// that nothing is changed by the round trip without a word.
ExportNotes CompareReadBack(const schema::FlowDef& written, const schema::FlowDef& readBack);

}  // namespace convert
