/*
 * Feeds raw bytes to the flow definition reader, once to exercise validation and once to test that
 * writing is stable. Input that does not parse ends either run as a normal result.
 */
#include <string>
#include <string_view>

#include "fuzz/check.h"

#include "fuzz/targets.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/suggest.h"
#include "schema/validate.h"

namespace fuzz {

int FlowDefinition(const uint8_t* data, size_t size) {
  auto def = schema::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!def) return 0;
  for (const auto& e : schema::Validate(*def)) (void)schema::SuggestFix(e);
  (void)schema::ValidatePillRefs(*def);
  return 0;
}

int WriterRoundTrip(const uint8_t* data, size_t size) {
  auto def = schema::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!def) return 0;
  // The first write is the baseline rather than the input, since accepted text need not be laid
  // out as the writer does it.
  const std::string first = schema::Write(*def);
  auto again = schema::Parse(first);
  FUZZ_CHECK(again.ok(), "a written document reads back");
  FUZZ_CHECK(schema::Write(*again) == first, "a read-back document writes identically");
  return 0;
}

}  // namespace fuzz
