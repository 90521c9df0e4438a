/*
 * Makes readable ids for exported steps: stepNameSeed picks a text, slugifyID reduces it to safe
 * characters, and IdNamer::take makes the result unique. The namer remembers what it has given
 * out, so one instance must serve a whole document, and the order of the calls decides which step
 * gets the unnumbered id.
 */
#include "convert/step_ids.h"

#include "convert/step_ids_detail.h"
#include "schema/step_type.h"
#include "util/text.h"

namespace convert {

using detail::slugifyID;

std::string stepNameSeed(const model::Step& step) {
  if (!step.Name.empty()) return step.Name;
  using K = model::StepKind;
  switch (step.Kind) {
    case K::Subflow: return step.SubflowName.empty() ? "subflow" : step.SubflowName;
    // The blocks that continue an If or a Try are named by their document keys.
    case K::ElseIf: return "else_if";
    case K::Else: return "else";
    case K::Catch: return "catch";
    default: break;
  }
  const schema::StepTypeInfo* type = schema::FindStepTypeTitled(model::String(step.Kind));
  return type ? std::string(type->key) : "step";
}

std::string detail::slugifyID(std::string_view text) {
  const std::string lower = util::ToLower(text);
  std::string out;
  // Starting as if after a separator keeps a leading "_" from being written. "Look Up: Record"
  // becomes "look_up_record", as the colon and space count as one run.
  bool afterSeparator = true;
  for (size_t i = 0; i < lower.size();) {
    size_t len = 0;
    const int32_t cp = util::DecodeRune(lower, i, len);
    i += len;
    if ((cp >= 'a' && cp <= 'z') || (cp >= '0' && cp <= '9')) {
      out.push_back(static_cast<char>(cp));
      afterSeparator = false;
    } else if (!afterSeparator) {
      out.push_back('_');
      afterSeparator = true;
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  // Done after trimming, on the final text: "2nd try" becomes "_2nd_try".
  if (!out.empty() && out[0] >= '0' && out[0] <= '9') out.insert(out.begin(), '_');
  return out;
}

std::string IdNamer::take(std::string_view seed) {
  std::string base = slugifyID(seed);
  // A seed without any ASCII letter or digit leaves nothing to build on.
  if (base.empty()) base = "step";
  if (given_.insert(base).second) return base;
  for (int n = 2;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    // Numbered ids are remembered as well. The seeds "a", "a", "a_2" give "a", "a_2" and "a_2_2".
    if (given_.insert(candidate).second) return candidate;
  }
}

}  // namespace convert
