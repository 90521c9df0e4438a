/*
 * Streams the reports through one JsonWriter as a SARIF log, strictly in document order, so each
 * object or array opened must be closed before its parent goes on. The helpers write into whatever
 * is open at the time: writeRules adds a member to the driver object, writeResult an element to
 * the results array. Results refer to rules both by code and by index, which ties the two lists
 * together.
 */
#include "cli/validate_sarif.h"

#include "schema/problem_kind.h"
#include "util/json_writer.h"

namespace cli {

namespace {

constexpr const char* kSchemaURI = "https://json.schemastore.org/sarif-2.1.0.json";

// A path as a URI reference: "/" for "\", a drive path "C:/x" as
// "file:///C:/x", and every byte outside the unreserved characters and "/"
// percent-encoded (a ":" too, so a relative path never reads as a scheme).
std::string uriOf(const std::string& path) {
  std::string p = path;
  for (char& c : p) {
    if (c == '\\') c = '/';
  }
  std::string out;
  size_t i = 0;
  const bool drive =
      p.size() >= 3 && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' && p[2] == '/';
  if (drive) {
    out = "file:///" + p.substr(0, 2);
    i = 2;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (; i < p.size(); ++i) {
    // Unsigned, since a negative char would index kHex out of range; byte 0xE9 becomes "%E9" from
    // its high and low four bits.
    const auto c = static_cast<unsigned char>(p[i]);
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

void writeText(util::JsonWriter& w, const char* key, std::string_view text) {
  w.Key(key);
  w.BeginObject();
  w.Key("text");
  w.String(text);
  w.EndObject();
}

void writeRules(util::JsonWriter& w) {
  w.Key("rules");
  w.BeginArray();
  for (const auto& k : schema::ProblemKinds()) {
    w.BeginObject();
    w.Key("id");
    w.String(k.code);
    w.Key("name");
    w.String(k.name);
    writeText(w, "shortDescription", k.title);
    writeText(w, "help", std::string(k.help) + "; see FLOW_SPEC.md");
    w.Key("defaultConfiguration");
    w.BeginObject();
    w.Key("level");
    // This is only the rule's default. Each result states its own level, so an unknown key listed
    // among the problems is still written as an error.
    w.String(k.kind == schema::ProblemKind::UnknownKey ? "warning" : "error");
    w.EndObject();
    w.EndObject();
  }
  w.EndArray();
}

void writeResult(util::JsonWriter& w, const std::string& uri, schema::ProblemKind kind, const char* level,
                 const std::string& message, const schema::SourcePos& pos) {
  w.BeginObject();
  w.Key("ruleId");
  w.String(schema::InfoOf(kind).code);
  w.Key("ruleIndex");
  // The index points into the rules array, so the numeric value of each kind must equal its place
  // in ProblemKinds().
  w.Int(static_cast<int64_t>(kind));
  w.Key("level");
  w.String(level);
  writeText(w, "message", message);
  w.Key("locations");
  w.BeginArray();
  w.BeginObject();
  w.Key("physicalLocation");
  w.BeginObject();
  w.Key("artifactLocation");
  w.BeginObject();
  w.Key("uri");
  w.String(uri);
  w.EndObject();
  // SARIF lines and columns start at 1, so a zero is left out rather than written; the column is
  // dropped alone when only the line is known.
  if (pos.line > 0) {
    w.Key("region");
    w.BeginObject();
    w.Key("startLine");
    w.Int(pos.line);
    if (pos.column > 0) {
      w.Key("startColumn");
      w.Int(pos.column);
    }
    w.EndObject();
  }
  w.EndObject();
  w.EndObject();
  w.EndArray();
  w.EndObject();
}

}  // namespace

std::string SarifReport(const std::vector<FileReport>& reports, const ReportTool& tool) {
  std::string out;
  util::JsonWriter w(out);
  w.BeginObject();
  w.Key("$schema");
  w.String(kSchemaURI);
  w.Key("version");
  w.String("2.1.0");
  w.Key("runs");
  w.BeginArray();
  w.BeginObject();
  w.Key("tool");
  w.BeginObject();
  w.Key("driver");
  w.BeginObject();
  w.Key("name");
  w.String(tool.name);
  w.Key("version");
  w.String(tool.version);
  if (!tool.informationUri.empty()) {
    w.Key("informationUri");
    w.String(tool.informationUri);
  }
  writeRules(w);
  w.EndObject();
  w.EndObject();
  // The reader counts columns in characters.
  w.Key("columnKind");
  w.String("unicodeCodePoints");
  w.Key("results");
  w.BeginArray();
  for (const auto& r : reports) {
    const std::string uri = uriOf(r.path);
    for (const auto& p : r.problems) writeResult(w, uri, p.kind, "error", p.message, p.pos);
    for (const auto& warning : r.warnings) {
      writeResult(w, uri, schema::ProblemKind::UnknownKey, "warning", warning.message, warning.pos);
    }
  }
  w.EndArray();
  w.EndObject();
  w.EndArray();
  w.EndObject();
  return out;
}

}  // namespace cli
