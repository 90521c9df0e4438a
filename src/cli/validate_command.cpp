#include "cli/commands.h"
#include "schema/flow_def.h"
#include "schema/validate.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace cli {

namespace {

struct Report {
  bool valid = false;
  std::string name, type;
  int steps = 0;
  std::vector<std::string> errors;
};

std::string resultJSON(const Report& r) {
  std::string out;
  util::JsonWriter w(out);
  w.BeginObject();
  w.Key("valid");
  w.Bool(r.valid);
  if (!r.name.empty()) {
    w.Key("name");
    w.String(r.name);
  }
  if (!r.type.empty()) {
    w.Key("type");
    w.String(r.type);
  }
  if (r.steps != 0) {
    w.Key("steps");
    w.Int(r.steps);
  }
  if (!r.errors.empty()) {
    w.Key("errors");
    w.BeginArray();
    for (const auto& e : r.errors) {
      w.BeginObject();
      w.Key("message");
      w.String(e);
      const std::string suggestion = e.rfind("YAML syntax: ", 0) == 0 ? "" : schema::SuggestFix(e);
      if (!suggestion.empty()) {
        w.Key("suggestion");
        w.String(suggestion);
      }
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
  return out;
}

}  // namespace

int runValidate(Io& io, const std::string& path, bool color, const std::string& output) {
  const bool json = output == "json";
  const std::string R = color ? "\x1b[31m" : "", G = color ? "\x1b[32m" : "", D = color ? "\x1b[2m" : "",
                    Z = color ? "\x1b[0m" : "";
  if (!json) io.err << "\n  Validating " << util::EscapeControls(path) << "...\n\n";
  auto def = schema::ParseFile(path);
  if (!def) {
    if (json) {
      Report r;
      r.errors.push_back("YAML syntax: " + def.error().message());
      io.out << resultJSON(r) << "\n";
    } else {
      io.err << "  " << R << "\xe2\x9c\x97" << Z << " YAML syntax: " << util::EscapeControls(def.error().message()) << "\n"
             << "\n  1 validation error found. See FLOW_SPEC.md for the full specification.\n\n";
    }
    return 1;
  }
  if (!json) io.err << "  " << G << "\xe2\x9c\x93" << Z << " YAML syntax valid\n";
  std::vector<std::string> errors = schema::Validate(*def);
  for (auto& e : schema::ValidatePillRefs(*def)) errors.push_back(std::move(e));
  const std::string type = def->Type.empty() ? "flow" : def->Type;
  const int steps = schema::CountSteps(def->Steps);

  if (json) {
    Report r;
    r.valid = errors.empty();
    r.name = def->Name;
    if (r.valid) {
      r.type = type;
      r.steps = steps;
    }
    r.errors = errors;
    io.out << resultJSON(r) << "\n";
    return r.valid ? 0 : 1;
  }
  if (!errors.empty()) {
    for (const auto& e : errors) {
      io.err << "  " << R << "\xe2\x9c\x97" << Z << " " << util::EscapeControls(e) << "\n";
      const std::string suggestion = schema::SuggestFix(e);
      if (!suggestion.empty()) io.err << "    " << D << "\xe2\x86\x92 " << suggestion << Z << "\n";
    }
    io.err << "\n  " << errors.size() << " validation error(s) found. See FLOW_SPEC.md for the full specification.\n\n";
    return 1;
  }
  for (const char* line : {"Required fields present", "Trigger configuration valid", "Step structure valid",
                           "Pill references valid", "Stage definitions valid"}) {
    io.err << "  " << G << "\xe2\x9c\x93" << Z << " " << line << "\n";
  }
  std::string summary = "Flow " + util::Quote(def->Name) + " (" + type + ", " + std::to_string(steps) + " steps";
  if (!def->Stages.empty()) summary += ", " + std::to_string(def->Stages.size()) + " stages";
  summary += ")";
  io.err << "\n  " << G << "Valid!" << Z << " " << summary << "\n\n";
  return 0;
}

}  // namespace cli
