#include "cli/validate_command.h"

#include <algorithm>

#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/suggest.h"
#include "schema/validate.h"
#include "util/ansi.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace cli {

namespace {

// The outcome for one file.
struct Report {
  std::string readError;   // why the file could not be read as a document
  std::string name, type;  // type: "flow" when the document has none
  int steps = 0;
  size_t stages = 0;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;  // keys the document's records do not have

  bool valid() const { return readError.empty() && errors.empty(); }
};

// Reads and checks one file. With `strict` the warnings count as errors.
// The document read is kept in `keep` when one is given.
Report check(const std::string& path, bool strict, schema::FlowDef* keep = nullptr) {
  Report r;
  auto def = schema::ParseFile(path, &r.warnings);
  if (!def) {
    r.readError = def.error().message();
    r.warnings.clear();
    return r;
  }
  r.errors = schema::Validate(*def);
  for (auto& e : schema::ValidatePillRefs(*def)) r.errors.push_back(std::move(e));
  if (strict) {
    for (auto& w : r.warnings) r.errors.push_back(std::move(w));
    r.warnings.clear();
  }
  r.name = def->Name;
  r.type = def->Type.empty() ? "flow" : def->Type;
  r.steps = schema::CountSteps(def->Steps);
  r.stages = def->Stages.size();
  if (keep != nullptr) *keep = std::move(*def);
  return r;
}

void writeResultMembers(util::JsonWriter& w, const Report& r) {
  w.Key("valid");
  w.Bool(r.valid());
  if (!r.name.empty()) {
    w.Key("name");
    w.String(r.name);
  }
  if (r.valid()) {
    w.Key("type");
    w.String(r.type);
    if (r.steps != 0) {
      w.Key("steps");
      w.Int(r.steps);
    }
  }
  if (!r.valid()) {
    w.Key("errors");
    w.BeginArray();
    if (!r.readError.empty()) {
      w.BeginObject();
      w.Key("message");
      w.String("YAML syntax: " + r.readError);
      w.EndObject();
    }
    for (const auto& e : r.errors) {
      w.BeginObject();
      w.Key("message");
      w.String(e);
      if (const std::string suggestion = schema::SuggestFix(e); !suggestion.empty()) {
        w.Key("suggestion");
        w.String(suggestion);
      }
      w.EndObject();
    }
    w.EndArray();
  }
  if (!r.warnings.empty()) {
    w.Key("warnings");
    w.BeginArray();
    for (const auto& warning : r.warnings) w.String(warning);
    w.EndArray();
  }
}

// One file: its result object. Several: {"valid": <all valid>, "files":
// [{"file": <path>, <result members>}, ...]}.
std::string resultJSON(const std::vector<std::string>& paths, const std::vector<Report>& reports) {
  std::string out;
  util::JsonWriter w(out);
  w.BeginObject();
  if (reports.size() == 1) {
    writeResultMembers(w, reports.front());
  } else {
    w.Key("valid");
    w.Bool(std::all_of(reports.begin(), reports.end(), [](const Report& r) { return r.valid(); }));
    w.Key("files");
    w.BeginArray();
    for (size_t i = 0; i < reports.size(); ++i) {
      w.BeginObject();
      w.Key("file");
      w.String(paths[i]);
      writeResultMembers(w, reports[i]);
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
  return out;
}

// The human-readable report of one file after its "Validating" line, on
// standard error.
void writeText(Io& io, const Report& r, bool color) {
  namespace ansi = util::ansi;
  const std::string R = color ? ansi::kRed : "", G = color ? ansi::kGreen : "", D = color ? ansi::kDim : "",
                    Y = color ? ansi::kYellow : "", Z = color ? ansi::kReset : "";
  if (!r.readError.empty()) {
    io.err << "  " << R << "\xe2\x9c\x97" << Z << " YAML syntax: " << util::EscapeControls(r.readError) << "\n"
           << "\n  1 validation error found. See FLOW_SPEC.md for the full specification.\n\n";
    return;
  }
  io.err << "  " << G << "\xe2\x9c\x93" << Z << " YAML syntax valid\n";
  if (!r.errors.empty()) {
    for (const auto& e : r.errors) {
      io.err << "  " << R << "\xe2\x9c\x97" << Z << " " << util::EscapeControls(e) << "\n";
      const std::string suggestion = schema::SuggestFix(e);
      if (!suggestion.empty())
        io.err << "    " << D << "\xe2\x86\x92 " << util::EscapeControls(suggestion) << Z << "\n";
    }
  } else {
    for (const char* line : {"Required fields present", "Trigger configuration valid", "Step structure valid",
                             "Pill references valid", "Stage definitions valid"}) {
      io.err << "  " << G << "\xe2\x9c\x93" << Z << " " << line << "\n";
    }
  }
  for (const auto& w : r.warnings) io.err << "  " << Y << "!" << Z << " " << util::EscapeControls(w) << "\n";
  if (!r.errors.empty()) {
    io.err << "\n  " << r.errors.size()
           << " validation error(s) found. See FLOW_SPEC.md for the full specification.\n\n";
    return;
  }
  std::string summary =
      "Flow " + util::Quote(r.name) + " (" + util::EscapeControls(r.type) + ", " + std::to_string(r.steps) + " steps";
  if (r.stages > 0) summary += ", " + std::to_string(r.stages) + " stages";
  summary += ")";
  io.err << "\n  " << G << "Valid!" << Z << " " << summary << "\n\n";
}

}  // namespace

std::optional<schema::FlowDef> checkDefinition(Io& io, const std::string& path, bool color, const std::string& output,
                                               bool strict) {
  schema::FlowDef def;
  const Report r = check(path, strict, &def);
  if (!r.valid()) {
    if (output == "json") {
      io.out << resultJSON({path}, {r}) << "\n";
    } else {
      io.err << "\n  Validating " << util::EscapeControls(path) << "...\n\n";
      writeText(io, r, color);
    }
    return std::nullopt;
  }
  for (const auto& w : r.warnings) io.err << "Warning: " << util::EscapeControls(w) << "\n";
  return def;
}

int runValidate(Io& io, const ValidateArgs& args) {
  const bool json = args.output == "json";
  std::vector<Report> reports;
  for (const auto& path : args.paths) {
    // Text reports go out file by file, so a long run shows its progress.
    if (!json) io.err << "\n  Validating " << util::EscapeControls(path) << "...\n\n";
    reports.push_back(check(path, args.strict));
    if (!json) writeText(io, reports.back(), args.color);
  }
  if (json) io.out << resultJSON(args.paths, reports) << "\n";
  const bool allValid = std::all_of(reports.begin(), reports.end(), [](const Report& r) { return r.valid(); });
  return allValid ? 0 : 1;
}

}  // namespace cli
