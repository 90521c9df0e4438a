#include "convert/step_ids.h"

#include "convert/step_ids_detail.h"
#include "util/text.h"

namespace convert {

using detail::slugifyID;

std::string stepNameSeed(const model::Step& step) {
  if (!step.Name.empty()) return step.Name;
  using K = model::StepKind;
  switch (step.Kind) {
    case K::Action: return "action";
    case K::Subflow: return step.SubflowName.empty() ? "subflow" : step.SubflowName;
    case K::If: return "if";
    case K::ElseIf: return "else_if";
    case K::Else: return "else";
    case K::ForEach: return "for_each";
    case K::DoUntil: return "do_until";
    case K::Parallel: return "parallel";
    case K::Wait: return "wait";
    case K::Try: return "try";
    case K::Catch: return "catch";
    case K::End: return "end";
    case K::Decision: return "decision";
    case K::SetFlowVariables: return "set_flow_variables";
    case K::AssignOutputs: return "assign_outputs";
  }
  return "step";
}

std::string detail::slugifyID(std::string_view text) {
  const std::string lower = util::ToLower(text);
  std::string out;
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
  if (!out.empty() && out[0] >= '0' && out[0] <= '9') out.insert(out.begin(), '_');
  return out;
}

std::string IdNamer::take(std::string_view seed) {
  std::string base = slugifyID(seed);
  if (base.empty()) base = "step";
  if (given_.insert(base).second) return base;
  for (int n = 2;; ++n) {
    std::string candidate = base + "_" + std::to_string(n);
    if (given_.insert(candidate).second) return candidate;
  }
}

}  // namespace convert
