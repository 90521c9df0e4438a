#pragma once

#include <cstddef>
#include <optional>

#include "cli/io.h"
#include "cli/run_progress.h"
#include "util/context.h"

namespace cli {

// Says, as a failed or interrupted run (`ctx` cancelled) starts to take back
// its `writes`, that it does so and that Ctrl+C stops it; the progress is
// finished and put away first.
void SayUndoing(Io& io, const util::Context& ctx, size_t writes, std::optional<RunProgress>& progress);

// The context a second interrupt cancels while the first is handled (the
// process's, set where interrupts are watched): a run taking its writes back
// stops the undo and names what is left. Never cancelled until set.
util::Context SecondInterrupt();
void SetSecondInterrupt(util::Context ctx);

}  // namespace cli
