#pragma once

#include <string>

#include "apply/layout.h"
#include "apply/record_tables.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// Asks the instance once: the second generation when its `_v2` action table
// answers and holds records, or neither table holds any; the first when
// only the first-generation table does, or the `_v2` table is missing.
util::Result<Generation> DetectGenerationCtx(const util::Context& ctx, const sn::Client& client);

// Refuses, before any write, the parts of a flow the write path cannot
// write soundly in `gen`, naming each and why: in the first generation,
// subflow calls and the flow logic that assigns variables or outputs, whose
// records there no real export shows. Nothing for the second generation.
util::Status CheckWritable(Generation gen, const Layout& layout);

}  // namespace apply
