/*
 * Turns the configured values of a step into document inputs and finds the condition text of a
 * block among them. convertStepValues picks one source for each value, tries
 * parseEncodedQueryToFieldMap on the inputs meant for field maps, and files the result under an
 * alias or the original name. Both public functions let a later value replace an earlier one, and
 * convertStepValues notes when that loses something.
 */
#include "convert/step_values.h"

#include <cctype>

#include "convert/step_values_detail.h"
#include "schema/vocabulary.h"
#include "util/text.h"

namespace convert {

using detail::parseEncodedQueryToFieldMap;

namespace {

// Inputs whose encoded queries are written as field maps when they can be.
bool isFieldMapInput(const std::string& name) { return name == "fields" || name == "field_values" || name == "values"; }

bool startsWithOrderBy(std::string_view part) {
  constexpr std::string_view kOrderBy = "ORDERBY";
  if (part.size() < kOrderBy.size()) return false;
  for (size_t i = 0; i < kOrderBy.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(part[i])) != kOrderBy[i]) return false;
  }
  return true;
}

// The number of non-empty terms of an encoded query.
size_t countTerms(std::string_view query) {
  // Empty terms are not counted because the parser skips them too; the two numbers are compared in
  // convertStepValues.
  size_t n = 0;
  for (const auto part : util::Split(query, "^")) n += part.empty() ? 0 : 1;
  return n;
}

bool sameWrittenValue(const schema::InputValue& a, const schema::InputValue& b) {
  return a.String == b.String && a.Forms->Script == b.Forms->Script && a.FieldMap == b.FieldMap &&
         a.IsComplex == b.IsComplex;
}

}  // namespace

// The display text is preferred to the raw value, and empty entries never overwrite a condition
// already found. A named condition wins over a plain one wherever it stands in the list.
std::string conditionFromValues(const std::vector<model::StepValue>& values) {
  std::string named, plain;
  for (const auto& v : values) {
    const std::string& text = v.DisplayValue.empty() ? v.Value : v.DisplayValue;
    if (text.empty()) continue;
    if (v.Name == "condition_name" || v.Name == "condition_label") named = text;
    else if (v.Name == "condition") plain = text;
  }
  if (!named.empty()) return named;
  if (!plain.empty()) return plain;
  return "true";
}

std::optional<std::map<std::string, std::string>> detail::parseEncodedQueryToFieldMap(std::string_view text) {
  if (text.empty() || text.find('=') == std::string_view::npos) return std::nullopt;
  std::map<std::string, std::string> fields;
  for (const auto part : util::Split(text, "^")) {
    if (part.empty()) continue;
    if (part == "OR" || part == "NQ" || startsWithOrderBy(part)) return std::nullopt;
    const size_t eq = part.find('=');
    // Every term needs an "=" with a field name before it; a single term that fails makes the
    // whole query stay a string.
    if (eq == std::string_view::npos || eq < 1) return std::nullopt;
    const std::string_view field = part.substr(0, eq);
    // Operators ending in "=" are split at that sign, leaving their first character on the field:
    // "a!=1" gives the field "a!". Later "=" signs belong to the value, so "a=b=c" sets a to
    // "b=c".
    if (field.find_first_of("!><") != std::string_view::npos) return std::nullopt;
    fields[std::string(field)] = std::string(part.substr(eq + 1));
  }
  if (fields.empty()) return std::nullopt;
  return fields;
}

std::optional<schema::StepInputs> convertStepValues(const std::vector<model::StepValue>& values,
                                                    const std::string& actionName, ExportNotes* notes,
                                                    const std::string& stepName) {
  if (values.empty()) return std::nullopt;
  schema::StepInputs out;
  for (const auto& v : values) {
    std::string key = v.Name;
    if (!actionName.empty()) {
      if (auto alias = schema::ReverseInputName(actionName, v.Name)) key = *alias;
    }
    schema::InputValue iv;
    // The first source that holds something wins: an active script, then the raw value, then the
    // display text.
    if (v.ScriptActive && !v.Script.empty()) {
      iv.IsComplex = true;
      iv.Forms.edit().Script = v.Script;
    } else if (!v.Value.empty()) {
      iv.String = v.Value;
      if (isFieldMapInput(v.Name) || isFieldMapInput(key)) {
        if (auto fields = parseEncodedQueryToFieldMap(v.Value)) {
          iv.FieldMap = std::move(*fields);
          // Repeated fields collapse in the map, so fewer fields than terms reveals a loss:
          // "a=1^a=2" has two terms but yields one field, a=2.
          if (notes && iv.FieldMap.size() < countTerms(v.Value)) {
            notes->push_back(
                {stepName, key, "a field is set more than once in the query; only its last value is exported"});
          }
        }
      }
    } else if (!v.DisplayValue.empty()) {
      iv.String = v.DisplayValue;
    } else {
      // Skipped before anything is stored, so an empty value cannot replace an earlier one under
      // the same key.
      continue;
    }
    // Two names can lead to the same key through the alias. The value is passed as a copy, which
    // leaves iv intact for the comparison and the replacement below.
    auto [it, inserted] = out.try_emplace(key, iv);
    if (!inserted) {
      // Must run before the assignment, while the earlier value is still there. Equal values are
      // replaced without a note, as nothing is lost.
      if (notes && !sameWrittenValue(it->second, iv)) {
        notes->push_back({stepName, key, "two values share this input; only the later one is exported"});
      }
      it->second = std::move(iv);
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace convert
