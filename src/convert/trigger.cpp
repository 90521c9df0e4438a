/*
 * Builds the document's trigger from a trigger record, or infers one by matching pill names
 * against the vocabulary's trigger labels. Both inference functions go through the label table in
 * order and stop at the first label that fits, giving nullopt when none does. The step variant
 * first gathers the "{{...}}" references of the whole step tree into one set. A type key is
 * exchanged for its alias, and a key without an alias is kept as it is.
 */
#include "convert/trigger.h"

#include "convert/trigger_detail.h"
#include "schema/vocabulary.h"
#include "util/text.h"

namespace convert {

using detail::extractPillRefs;

namespace {

// Every text between "{{" and "}}" in the values and inputs of a step tree.
std::set<std::string> collectPillRefsFromSteps(const std::vector<model::StepPtr>& steps);

// The document name of an internal trigger key, or the key itself.
std::string documentTriggerName(const std::string& key) {
  const auto& byKey = schema::Vocab().triggerAliasByKey;
  const auto it = byKey.find(key);
  return it == byKey.end() ? key : it->second;
}

// Depth first through Children. The set drops repeats, so a pill used in many steps is compared
// with the labels only once.
void collectRefs(const std::vector<model::StepPtr>& steps, std::set<std::string>& out) {
  auto add = [&](const std::string& text) {
    for (auto& ref : extractPillRefs(text)) out.insert(std::move(ref));
  };
  for (const auto& s : steps) {
    for (const auto& v : s->Values) {
      add(v.Value);
      add(v.DisplayValue);
    }
    for (const auto& in : s->Inputs) add(in.Value);
    collectRefs(s->Children, out);
  }
}

}  // namespace

schema::TriggerDef convertTrigger(const model::Trigger& t) {
  schema::TriggerDef def;
  const auto& byKey = schema::Vocab().triggerAliasByKey;
  if (const auto it = byKey.find(t.Type); it != byKey.end()) {
    def.Type = it->second;
  } else if (!t.Type.empty()) {
    def.Type = t.Type;
  } else {
    // With neither an alias nor a type, the label is turned into a name: "Record Created" becomes
    // "record_created". An empty label leaves the type empty.
    std::string label = t.TypeLabel;
    for (char& c : label) {
      if (c == ' ') c = '_';
    }
    def.Type = util::ToLower(label);
  }
  def.Table = t.Table;
  def.Conditions = t.Conditions;
  def.Comment = t.Comment;
  return def;
}

// The labels are examined in the table's key order, so the result does not
// depend on anything but the pills.
std::optional<schema::TriggerDef> inferTriggerFromPills(const std::vector<model::DataPill>& pills) {
  for (const auto& [key, label] : schema::Vocab().triggerLabels) {
    bool matches = false;
    for (const auto& p : pills) {
      if (util::StartsWith(p.Name, label)) {
        matches = true;
        break;
      }
    }
    if (!matches) continue;
    schema::TriggerDef def;
    def.Type = documentTriggerName(key);
    // The table comes only from a record pill with a reference. Without one the trigger is still
    // returned, its table empty.
    for (const auto& p : pills) {
      if (!p.Reference.empty() && (p.Name == label + ".current" || p.Name == label + ".request_item")) {
        def.Table = p.Reference;
        break;
      }
    }
    return def;
  }
  return std::nullopt;
}

std::optional<schema::TriggerDef> inferTriggerFromStepValues(const std::vector<model::StepPtr>& steps) {
  const std::set<std::string> refs = collectPillRefsFromSteps(steps);
  if (refs.empty()) return std::nullopt;
  for (const auto& [key, label] : schema::Vocab().triggerLabels) {
    // The dot ends the label, so "Created_1" does not match a reference to "Created_10.current".
    const std::string prefix = label + ".";
    for (const auto& ref : refs) {
      if (util::StartsWith(ref, prefix)) return schema::TriggerDef{documentTriggerName(key), "", "", "", {}};
    }
  }
  return std::nullopt;
}

namespace {

std::set<std::string> collectPillRefsFromSteps(const std::vector<model::StepPtr>& steps) {
  std::set<std::string> out;
  collectRefs(steps, out);
  return out;
}

}  // namespace

std::vector<std::string> detail::extractPillRefs(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while ((i = text.find("{{", i)) != std::string_view::npos) {
    const size_t start = i + 2;
    const size_t close = text.find('}', start);
    // With no "}" in the rest of the text, no later pill can be closed either.
    if (close == std::string_view::npos) break;
    // Needs at least one character and two closing braces together, so "{{}}" and "{{a}b}}" yield
    // nothing. After a failed try the search moves on by one character only, so that a pill
    // opening inside the skipped text is still found.
    if (close > start && close + 1 < text.size() && text[close + 1] == '}') {
      out.emplace_back(text.substr(start, close - start));
      i = close + 2;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace convert
