#include <string_view>

#include "fuzz/targets.h"
#include "model/value_format.h"

namespace fuzz {

int ValueFormat(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  const std::string_view type = nul == std::string_view::npos ? std::string_view() : in.substr(0, nul);
  const std::string_view value = nul == std::string_view::npos ? in : in.substr(nul + 1);
  (void)model::HumanizeValue(value, type);
  (void)model::FormatDateObject(value);
  (void)model::FormatEncodedQuery(value);
  (void)model::FlattenDisplayValueObjects(value);
  (void)model::FormatBoolean(value, type);
  (void)model::AnnotateSysID(value);
  (void)model::ParseDisplayValueObject(value);
  (void)model::tryExtractDisplay(value);
  (void)model::formatQueryCondition(value);
  return 0;
}

}  // namespace fuzz
