#pragma once

#include <string>
#include <string_view>

namespace render {

// The readable form of a stored step value: the first formatter that gives
// something wins (date object, encoded query, boolean, sys_id, display objects).
std::string HumanizeValue(std::string_view value, std::string_view type);

std::string FormatDateObject(std::string_view value);
std::string FormatEncodedQuery(std::string_view value);
std::string FlattenDisplayValueObjects(std::string_view value);
std::string FormatBoolean(std::string_view value, std::string_view type);
std::string AnnotateSysID(std::string_view value);

struct DisplayObject {
  std::string Display;
  std::string Value;
  bool Ok = false;
};
DisplayObject ParseDisplayValueObject(std::string_view value);

}  // namespace render
