#include <string_view>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "model/label_cache.h"
#include "model/pills.h"

namespace fuzz {

int LabelCache(const uint8_t* data, size_t size) {
  auto pills = model::ParseLabelCache(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!pills) {
    FUZZ_CHECK(pills.error().message().size() <= 1024, "short error");
    return 0;
  }
  (void)model::ExtractTriggerInfo(*pills);
  (void)model::GroupStepOutputs(*pills);
  (void)model::BuildPillDisplayMap(*pills);
  return 0;
}

}  // namespace fuzz
