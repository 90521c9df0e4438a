/*
 * Runs a whole server session over in-memory streams, with the fuzz input as what the client
 * sends, then reads the server's output back frame by frame to check its form.
 */
#include <sstream>
#include <string>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "lsp/framing.h"
#include "lsp/server.h"
#include "util/json_read.h"

namespace fuzz {

int LanguageServer(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  lsp::SessionOptions options;
  options.debounce = std::chrono::milliseconds(0);  // everything in this thread, in order
  const int code = lsp::Serve(in, out, options, nullptr);
  FUZZ_CHECK(code == 0 || code == 1, "exit code 0 or 1");
  // Everything written is a framed JSON-RPC 2.0 message.
  std::istringstream back(out.str());
  // Only a clean End leaves the loop; a frame of a kind other than Message or End aborts.
  for (;;) {
    const lsp::Frame f = lsp::ReadFrame(back);
    if (f.kind == lsp::FrameKind::End) break;
    FUZZ_CHECK(f.kind == lsp::FrameKind::Message, "whole frames");
    auto message = util::ParseJson(f.body);
    FUZZ_CHECK(message.ok(), "JSON");
    // The object test comes first so that value() is not called on an array or a scalar.
    FUZZ_CHECK(message->is_object() && message->value("jsonrpc", "") == "2.0", "a JSON-RPC 2.0 message");
  }
  return 0;
}

}  // namespace fuzz
