#pragma once

#include <string>

#include "convert/export_notes.h"
#include "schema/flow_def.h"

namespace convert {

// A YAML document holds only Unicode text, so bytes that are not UTF-8 cannot
// be written as they are: each one is replaced by U+FFFD, and every text
// changed so is noted.
void repairInvalidUTF8(schema::FlowDef& def, ExportNotes& notes);

}  // namespace convert
