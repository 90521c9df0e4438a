#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/export_manifest.h"
#include "convert/flow_to_def.h"

namespace cli {

// A flow as the instance lists it.
struct ListedFlow {
  std::string sysID;
  std::string name;
  std::string type;
  std::string status;
  std::string updatedOn;
};

// A flow to fetch and write, and the file it goes to.
struct ExportJob {
  ListedFlow flow;
  std::string file;
  // The file the manifest had for it, when another: removed once the new one is written.
  std::string previousFile;
  // Its entry in the manifest, kept as it is should the export fail.
  std::optional<convert::ManifestEntry> previous;
};

// What a run of --export-all does with each flow.
struct ExportPlan {
  std::vector<ExportJob> fetch;                   // new, changed, or their file missing or edited
  std::vector<convert::ManifestEntry> unchanged;  // the manifest's entries, kept as they are
  std::vector<convert::ManifestEntry> gone;       // no longer listed; their files are kept
};

// The SHA-256 of a file of the folder, or empty when it cannot be read.
using FileHash = std::function<std::string(const std::string& file)>;

// Compares what the instance lists with the folder's manifest: a flow is
// unchanged when the manifest has it with the same sys_updated_on, in the same
// form, and its file still holds what was written; every other listed flow is
// fetched. A flow the manifest has and the listing does not is gone (an
// entry whose file is missing too is dropped). Each fetched flow's file is
// convert::FlowFileName's, or, where that name is another flow's already
// (letter case aside, for the file systems that ignore it), the same with the
// whole sys_id.
ExportPlan PlanExport(const convert::Manifest& previous, const std::vector<ListedFlow>& listed,
                      convert::ExportForm form, const FileHash& hashOf);

}  // namespace cli
