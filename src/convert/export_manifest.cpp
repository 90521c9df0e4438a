/*
 * Writes the list of exported flows as indented JSON and reads it back. Both directions spell out
 * the same keys, so a key changed in one must change in the other. Reading falls back to defaults
 * for optional members, but the first flow that breaks a required rule rejects the whole manifest.
 */
#include "convert/export_manifest.h"

#include <algorithm>

#include "util/json_read.h"
#include "util/json_writer.h"

namespace convert {

namespace {

constexpr int kManifestVersion = 1;

const char* formName(ExportForm form) { return form == ExportForm::WithIdentities ? "with_uuid" : "clean"; }

// A missing member and one that is not a string both come back empty, so callers cannot tell them
// from an empty string.
std::string member(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool IsPlainFileName(std::string_view file) {
  if (file.empty() || file == "." || file == "..") return false;
  return std::none_of(file.begin(), file.end(), [](char c) {
    // Without the cast, bytes above 0x7f would be negative where char is signed and be refused as
    // control characters, and UTF-8 names with them.
    const auto u = static_cast<unsigned char>(c);
    return c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7f;
  });
}

std::string ManifestJSON(const Manifest& m) {
  std::string out;
  {
    util::JsonWriter w(out, 2);
    w.BeginObject();
    w.Key("version");
    w.Int(kManifestVersion);
    w.Key("form");
    w.String(formName(m.form));
    w.Key("flows");
    w.BeginArray();
    for (const ManifestEntry& e : m.flows) {
      w.BeginObject();
      w.Key("name");
      w.String(e.name);
      w.Key("sys_id");
      w.String(e.sysID);
      w.Key("type");
      w.String(e.type);
      w.Key("status");
      w.String(e.status);
      w.Key("sys_updated_on");
      w.String(e.updatedOn);
      w.Key("file");
      w.String(e.file);
      w.Key("sha256");
      w.String(e.sha256);
      // Written only when false; ParseManifest takes a missing member as true.
      if (!e.onInstance) {
        w.Key("on_instance");
        w.Bool(false);
      }
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    // Flushed before the newline is added, so that the newline follows the closing brace.
    w.Flush();
  }
  out.push_back('\n');
  return out;
}

util::Result<Manifest> ParseManifest(std::string_view text) {
  auto doc = util::ParseJson(text);
  if (!doc) return doc.error();
  if (!doc->is_object()) return util::Error("not a JSON object");
  Manifest m;
  // A missing or unknown form reads as Clean.
  m.form =
      member(*doc, "form") == formName(ExportForm::WithIdentities) ? ExportForm::WithIdentities : ExportForm::Clean;
  auto flows = doc->find("flows");
  if (flows == doc->end() || !flows->is_array()) return util::Error("no \"flows\" list");
  for (const auto& f : *flows) {
    if (!f.is_object()) return util::Error("a flow that is not a JSON object");
    ManifestEntry e;
    e.name = member(f, "name");
    e.sysID = member(f, "sys_id");
    e.type = member(f, "type");
    e.status = member(f, "status");
    e.updatedOn = member(f, "sys_updated_on");
    e.file = member(f, "file");
    e.sha256 = member(f, "sha256");
    auto on = f.find("on_instance");
    e.onInstance = on == f.end() || !on->is_boolean() || on->get<bool>();
    // Checked before the file name, whose error message cites the sys_id.
    if (e.sysID.empty()) return util::Error("a flow without a sys_id");
    if (!IsPlainFileName(e.file)) return util::Error("flow " + e.sysID + " has no plain file name");
    m.flows.push_back(std::move(e));
  }
  return m;
}

}  // namespace convert
