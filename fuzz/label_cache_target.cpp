/*
 * Parses the same label cache through the public reader and through the document reader, and
 * requires equal outcomes, error messages and pills. Pills that pass then go through the functions
 * that consume them, whose results are dropped.
 */
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "model/flow_json.h"
#include "model/label_cache.h"
#include "model/label_cache_detail.h"
#include "model/pills.h"
#include "model/pills_detail.h"

namespace fuzz {

namespace {
// Every member of the pills, as the JSON view writes them.
std::string pillsJSON(std::vector<model::DataPill> pills) {
  // The pills are the only thing set in the flow, so two of these texts can differ only through
  // them.
  model::Flow f;
  f.DataPills = std::move(pills);
  return model::FlowToJSON(f);
}
}  // namespace

int LabelCache(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto pills = model::ParseLabelCache(text);
  auto documentPills = model::detail::parseLabelCacheDocument(text);
  // Agreement is checked first because the lines below read the error or the pills of both
  // results.
  FUZZ_CHECK(pills.ok() == documentPills.ok(), "same outcome with and without the fast path");
  if (!pills) {
    FUZZ_CHECK(pills.error().message().size() <= 1024, "short error");
    FUZZ_CHECK(pills.error().message() == documentPills.error().message(), "same error with and without the fast path");
    return 0;
  }
  FUZZ_CHECK(pillsJSON(*pills) == pillsJSON(*documentPills), "same pills with and without the fast path");
  (void)model::ExtractTriggerInfo(*pills);
  (void)model::GroupStepOutputs(*pills);
  (void)model::detail::buildPillDisplayMap(*pills);
  return 0;
}

}  // namespace fuzz
