#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace model {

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

struct QueryToken {
  std::string Kind;  // "cond", "AND", "OR" or "NQ"
  std::string Text;
};
std::vector<QueryToken> tokenizeEncodedQuery(std::string_view query);
std::string formatQueryCondition(std::string_view condition);
std::string tryExtractDisplay(std::string_view objectText);

}  // namespace model
