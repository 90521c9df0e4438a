#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "convert/flow_to_def.h"
#include "util/error.h"

namespace convert {

// The manifest's file name inside an export folder.
inline constexpr const char* kManifestName = "index.json";

// One exported flow as the manifest lists it.
struct ManifestEntry {
  std::string name;
  std::string sysID;
  std::string type;       // "flow" or "subflow"
  std::string status;     // "published", "draft", ...
  std::string updatedOn;  // the flow's sys_updated_on when it was exported
  std::string file;       // the document's file name inside the folder
  std::string sha256;     // of the file's bytes
  // False for a flow the instance no longer had at the last export; its file is kept.
  bool onInstance = true;
};

// What an export folder holds: the form its documents were written in, and
// its flows in sys_id order.
struct Manifest {
  ExportForm form = ExportForm::Clean;
  std::vector<ManifestEntry> flows;
};

// The manifest as JSON text ("version", "form", "flows"), indented, ending in a newline.
std::string ManifestJSON(const Manifest& manifest);

// Reads a manifest written by ManifestJSON. A member it does not know is
// ignored; a flow without a sys_id or a file, or a file name that is not
// one plain name, is an error.
util::Result<Manifest> ParseManifest(std::string_view text);

// Whether `file` is one plain file name: not empty, no path separator, not
// "." or "..", no control character.
bool IsPlainFileName(std::string_view file);

}  // namespace convert
