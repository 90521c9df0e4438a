#pragma once

#include <string>

#include "cli/io.h"

namespace cli {

// How a command reports its errors: as text on standard error, or, for a
// command run with --output json that honours it, as the JSON error object on
// standard output.
enum class ErrorFormat { Text, Json };

// The lead-in of an error line.
inline constexpr const char* kErrorLead = "Error: ";

// Every error a command reports goes through here: "Error: <message>" on
// standard error (or `lead` for the few messages worded with their own, such
// as "Error building flow model: "), its control characters escaped but its
// line breaks kept, or the JSON error object. Returns the exit code, 1.
int CommandError(Io& io, const std::string& message, ErrorFormat format = ErrorFormat::Text,
                 const char* lead = kErrorLead);

// The format --output asks for.
inline ErrorFormat ErrorFormatFor(bool jsonOutput) { return jsonOutput ? ErrorFormat::Json : ErrorFormat::Text; }

}  // namespace cli
