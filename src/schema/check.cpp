/*
 * Reads a definition from memory or from a file and reduces the outcome to one CheckResult. Both
 * entry points collect unknown-key warnings while parsing, then pass everything to checked(). That
 * either reports a failed read as a single problem or validates the record and files the warnings.
 */
#include "schema/check.h"

#include <utility>

#include "schema/definition_limit.h"
#include "schema/suggest.h"

namespace schema {

namespace {

CheckResult checked(util::Result<FlowDef> def, std::vector<ReadWarning> warnings, UnknownKeys unknownKeys,
                    ReadFailure failure = ReadFailure::Text) {
  CheckResult r;
  if (!def) {
    r.unread = failure;
    const std::string& why = def.error().message();
    r.problems.push_back(Problem{"YAML syntax: " + why, "", SourcePos{LineNamedIn(why), 0}, ProblemKind::YamlSyntax});
    return r;
  }
  r.problems = Problems(*def);
  if (unknownKeys == UnknownKeys::AreProblems) {
    for (auto& w : warnings) {
      std::string suggestion = SuggestFix(w.message);
      r.problems.push_back(Problem{std::move(w.message), std::move(suggestion), w.pos, ProblemKind::UnknownKey});
    }
  } else {
    r.warnings = std::move(warnings);
  }
  r.def = std::move(*def);
  return r;
}

}  // namespace

CheckResult Check(std::string_view text, UnknownKeys unknownKeys) {
  // Parse sets no size limit, unlike ParseFile, so the text is measured here; exactly 10485760
  // bytes still passes.
  if (text.size() > static_cast<size_t>(kMaxDefinitionFileSize)) {
    return checked(util::Error("file too large: " + std::to_string(text.size()) + " bytes (max 10MB)"), {},
                   unknownKeys);
  }
  std::vector<ReadWarning> warnings;
  auto def = Parse(text, &warnings);
  return checked(std::move(def), std::move(warnings), unknownKeys);
}

CheckResult CheckFile(const std::string& path, UnknownKeys unknownKeys) {
  std::vector<ReadWarning> warnings;
  ReadFailure failure = ReadFailure::Text;
  auto def = ParseFile(path, &warnings, &failure);
  return checked(std::move(def), std::move(warnings), unknownKeys, failure);
}

}  // namespace schema
