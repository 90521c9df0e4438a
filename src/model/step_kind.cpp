#include "model/step_kind.h"

#include <nlohmann/json.hpp>

#include "util/json_read.h"
#include "util/json_writer.h"

namespace model {

namespace {
const char* const kKindNames[] = {
    "Action", "Subflow", "If",   "Else If", "Else",     "For Each",           "Do Until",
    "Parallel", "Wait",  "Try",  "Catch",   "End",      "Decision",           "Set Flow Variables",
    "Assign Outputs"};
constexpr int kKindCount = 15;
}  // namespace

std::string String(StepKind kind) {
  const int n = static_cast<int>(kind);
  if (n < 0 || n >= kKindCount) return "Unknown";
  return kKindNames[n];
}

StepKind StepKindFromName(std::string_view name) {
  for (int i = 0; i < kKindCount; ++i) {
    if (name == kKindNames[i]) return static_cast<StepKind>(i);
  }
  return StepKind::Action;
}

std::string MarshalStepKind(StepKind kind) {
  std::string out;
  util::AppendJsonString(out, String(kind));
  return out;
}

util::Status UnmarshalStepKind(std::string_view jsonText, StepKind& kind) {
  auto doc = util::ParseJson(jsonText);
  if (!doc) return doc.error();
  if (!doc->is_string()) {
    return util::Error(std::string("json: cannot unmarshal ") + doc->type_name() +
                       " into StepKind");
  }
  kind = StepKindFromName(doc->get<std::string>());
  return {};
}

}  // namespace model
