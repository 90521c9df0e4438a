/*
 * Splits the input into a type and a value and passes them to each formatter in turn. Results are
 * dropped, so the run only shows that the calls return.
 */
#include <string_view>

#include "fuzz/targets.h"
#include "render/value_format.h"
#include "render/value_format_detail.h"

namespace fuzz {

int ValueFormat(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  // "ab\0c" gives type "ab" and value "c"; with no NUL the type is empty and the whole input is
  // the value.
  const std::string_view type = nul == std::string_view::npos ? std::string_view() : in.substr(0, nul);
  const std::string_view value = nul == std::string_view::npos ? in : in.substr(nul + 1);
  (void)render::HumanizeValue(value, type);
  (void)render::FormatDateObject(value);
  (void)render::FormatEncodedQuery(value);
  (void)render::FlattenDisplayValueObjects(value);
  (void)render::FormatBoolean(value, type);
  (void)render::AnnotateSysID(value);
  (void)render::ParseDisplayValueObject(value);
  (void)render::detail::tryExtractDisplay(value);
  (void)render::detail::formatQueryCondition(value);
  return 0;
}

}  // namespace fuzz
