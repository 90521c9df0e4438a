#pragma once

// Fuzz target bodies, one per input boundary. Each takes raw bytes, feeds them
// through the function that user data reaches in the program, checks the
// properties that must hold, and aborts on a violation. The libFuzzer drivers
// and the regression test (which replays every finding) call the same bodies.

#include <cstddef>
#include <cstdint>

namespace fuzz {

// NUL-separated arguments through the command-line option parser.
int OptionParser(const uint8_t* data, size_t size);
// A Table API answer decoded as the record type chosen by the first byte.
int TableAnswer(const uint8_t* data, size_t size);
// A processflow answer.
int ProcessFlowAnswer(const uint8_t* data, size_t size);
// A stored step value: first byte 0 takes the rest as the stored (Base64)
// text; otherwise the rest is JSON that is gzipped and Base64-encoded first.
int StepValues(const uint8_t* data, size_t size);
// A label cache.
int LabelCache(const uint8_t* data, size_t size);
// A label cache, NUL, a text: the pills' display map resolved in the text.
int PillResolution(const uint8_t* data, size_t size);
// A type, NUL, a value: every value formatter.
int ValueFormat(const uint8_t* data, size_t size);
// Table answers for each record type (and a processflow answer), separated
// by kSegmentSeparator, decoded into a FlowData and built into a Flow.
int BuildFlow(const uint8_t* data, size_t size);
// A flow definition read, validated and checked for pill references.
int FlowDefinition(const uint8_t* data, size_t size);
// A flow definition written, read back and written again: both writes agree.
int WriterRoundTrip(const uint8_t* data, size_t size);
// An export folder's manifest (index.json): read, checked, written back.
int ExportManifest(const uint8_t* data, size_t size);

// What a language client sends on the server's standard input: answers and
// notifications are framed JSON-RPC 2.0, and the server ends.
int LanguageServer(const uint8_t* data, size_t size);

constexpr char kSegmentSeparator[] = "\n#--#\n";

}  // namespace fuzz
