/*
 * Decodes the input as a processflow answer and, when that fails, requires an error message of at
 * most 1024 bytes.
 */
#include <string_view>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "sn/processflow.h"

namespace fuzz {

int ProcessFlowAnswer(const uint8_t* data, size_t size) {
  auto resp = sn::DecodeProcessFlowResponse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!resp) FUZZ_CHECK(resp.error().message().size() <= 1024, "short error");
  return 0;
}

}  // namespace fuzz
