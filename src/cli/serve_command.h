#pragma once

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// The team server (--serve <addr>, with --public or --dev): serves until
// Ctrl+C cancels `ctx`; returns the exit code. Reads TAVRINE_SERVE_ALLOW (the
// instances that may be signed in to beyond loopback), TAVRINE_SERVE_TRUST_PROXY
// ("1": believe X-Forwarded-Proto and X-Forwarded-For from the TLS proxy in
// front) and TAVRINE_SERVE_VITE (the dev server of --dev).
int runServe(Io& io, const util::Context& ctx, const Options& options);

}  // namespace cli
