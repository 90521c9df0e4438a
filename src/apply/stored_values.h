#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace apply {

// The stored form of a step's values, as instance records hold them: the JSON
// text gzip-compressed (one member) and then Base64-encoded (standard
// alphabet, padded, no line breaks). The show command reads it back.
std::string EncodeStoredValues(std::string_view json);

// The definition of an input as a value entry carries it (its "parameter"):
// the instance's record of that input (an action's input, a flow variable).
struct InputParameter {
  std::string id, name, label, type, typeLabel, reference, referenceDisplay, defaultValue, dependentOn;
  std::string attributes;  // "key=value,key=value", as the record holds them
  int64_t order = 0, maxsize = 0;
  bool mandatory = false;
};

// One entry of stored values: an input and what it is set to.
struct ValueEntry {
  std::string id;  // the input's record; empty in flow-logic entries
  std::string name, value, displayValue;
  std::string script;  // set: an active script, stored under the input's name
  InputParameter parameter;
};

// The JSON text of an action's values: an array of entries, each with its
// id, name, value, displayValue, children, parameter (the 28 members the
// designer writes) and scriptActive, and a script by the input's name.
std::string ActionValuesJSON(const std::vector<ValueEntry>& entries);

// The JSON text of a flow-logic step's values: an object with all six lists
// ("inputs", "outputsToAssign", "variables", "decisionTableInputs",
// "dynamicInputs", "workflowInputs"), the ones not given empty.
std::string LogicValuesJSON(const std::map<std::string, std::vector<ValueEntry>>& lists);

}  // namespace apply
