#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace schema {

// The language's vocabulary: constant tables built once and only read.
struct Vocabulary {
  std::map<std::string, std::string> triggerAliases;        // document name -> internal key
  std::map<std::string, std::string> triggerLabels;         // internal key -> pill label prefix
  std::map<std::string, std::string> triggerDefinitionIDs;  // internal key -> definition sys_id
  std::set<std::string> tableRequiredTriggers;
  std::map<std::string, std::string> actionAliases;  // alias -> ServiceNow action name
  std::map<std::string, std::string> inputAliases;   // "Action.alias" -> input name
  std::set<std::string> variableTypes;
  std::set<std::string> conditionOperators;
  // Reverse views for export.
  std::map<std::string, std::string> actionAliasByName;  // lower-cased action name -> alias
  std::map<std::string, std::string> triggerAliasByKey;  // internal key -> document name
};

const Vocabulary& Vocab();

// The internal key of a document trigger name, or the name unchanged.
std::string ResolveTriggerAlias(const std::string& name);
// The alias under which an action's ServiceNow input is written, if any.
std::optional<std::string> ReverseInputName(const std::string& action, const std::string& input);

// "^[a-z][a-z0-9_]*$"
bool MatchesNamePattern(std::string_view s);
// "^[0-9a-f]{32}$"
bool MatchesSysIDPattern(std::string_view s);

// The keys of a table sorted in ascending byte order and joined by ", ".
template <class Container>
std::string SortedKeys(const Container& c);

}  // namespace schema
