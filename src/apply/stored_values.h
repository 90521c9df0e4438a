#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/error.h"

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

// The entries of a stored values text by list and name, each as the exact
// JSON text it is written as. The text is either an object of lists
// ({"inputs":[...],"variables":[...]}) or, as an action's values are, one
// list, whose entries are filed under the list "".
using StoredEntries = std::map<std::pair<std::string, std::string>, std::string>;
util::Result<StoredEntries> ReadStoredEntries(std::string_view json);

// How an entry's value is read: as text, or as a template of field=value
// terms joined by "^" whose order means nothing to the instance.
enum class ValueForm { Text, FieldTemplate };

// One entry of a step's stored values that an update changes, by its list
// ("inputs"; ignored when the values are one list) and name.
struct EntryChange {
  std::string list, name;
  std::optional<std::string> entry;  // the new entry's JSON; none when the input is gone
  ValueForm form = ValueForm::Text;
};

// The stored values text with the changes put in, every other byte kept as
// it was. A changed entry keeps the members the new one does not name
// (`parameter`, `children`, `id`...); its `displayValue` follows the new
// value when the new entry gives none; a template keeps the order of the
// terms it had, new terms after them. An entry whose input is gone is
// emptied when it carries the input's definition (`parameter`), which the
// instance keeps for every input, and taken out otherwise. A new entry goes
// at the end of its list. Fails on a text that is not such JSON.
util::Result<std::string> MergeStoredEntries(std::string_view json, const std::vector<EntryChange>& changes);

// The terms of `wanted` in the order `stored` has them, terms it lacks at the
// end in their own order; `wanted` as it is when either is not a plain
// template of field=value terms.
std::string KeepTermOrder(std::string_view stored, std::string_view wanted);

}  // namespace apply
