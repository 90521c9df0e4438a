/*
 * Sorts the flows of the old manifest and the new listing into those to fetch, those unchanged and
 * those gone from the instance. One pass over the listing decides between fetching and keeping,
 * and a pass over the manifest then finds the gone ones. File names are given out last, because a
 * fetched flow must not take the name of a file that a kept entry still owns. The folder is seen
 * only through the hash callback, and nothing is written here.
 */
#include "cli/export_plan.h"

#include <map>
#include <set>

#include "convert/flow_file_name.h"
#include "util/text.h"

namespace cli {

namespace {

// Whether the manifest's entry still stands for the listed flow as the folder holds it.
bool unchanged(const convert::ManifestEntry& e, const ListedFlow& f, const FileHash& hashOf) {
  // Two empty dates would compare equal but prove nothing, so such a flow is fetched again.
  // Checking dates first also spares hashing a file whose flow has changed.
  if (e.updatedOn != f.updatedOn || e.updatedOn.empty()) return false;
  const std::string hash = hashOf(e.file);
  // An empty hash means an unreadable file; without this test it would match an entry that has no
  // hash recorded.
  return !hash.empty() && hash == e.sha256;
}

}  // namespace

ExportPlan PlanExport(const convert::Manifest& previous, const std::vector<ListedFlow>& listed,
                      convert::ExportForm form, const FileHash& hashOf) {
  std::map<std::string, const convert::ManifestEntry*> bySysID;
  // The map points into `previous.flows`, so entries are copied before they are changed. For a
  // repeated sys_id, emplace keeps the first entry.
  for (const auto& e : previous.flows) bySysID.emplace(e.sysID, &e);
  const bool sameForm = previous.form == form;

  ExportPlan plan;
  std::set<std::string> listedIDs;
  std::vector<const ListedFlow*> toFetch;
  for (const ListedFlow& f : listed) {
    listedIDs.insert(f.sysID);
    auto it = bySysID.find(f.sysID);
    if (sameForm && it != bySysID.end() && unchanged(*it->second, f, hashOf)) {
      convert::ManifestEntry kept = *it->second;
      kept.onInstance = true;
      plan.unchanged.push_back(std::move(kept));
    } else {
      toFetch.push_back(&f);
    }
  }
  for (const auto& e : previous.flows) {
    if (listedIDs.count(e.sysID) > 0 || hashOf(e.file).empty()) continue;
    convert::ManifestEntry gone = e;
    gone.onInstance = false;
    plan.gone.push_back(std::move(gone));
  }

  // File names compare without letter case: on some file systems "A" and "a" are one file.
  std::set<std::string> taken;
  // Kept names are reserved before any new one is chosen, or a fetched flow could overwrite a kept
  // file.
  for (const auto* entries : {&plan.unchanged, &plan.gone}) {
    for (const auto& e : *entries) taken.insert(util::ToLower(e.file));
  }
  for (const ListedFlow* f : toFetch) {
    ExportJob job;
    job.flow = *f;
    job.file = convert::FlowFileName(f->name, f->sysID);
    if (taken.count(util::ToLower(job.file)) > 0) job.file = convert::FlowFileName(f->name, f->sysID, f->sysID.size());
    taken.insert(util::ToLower(job.file));
    if (auto it = bySysID.find(f->sysID); it != bySysID.end()) {
      job.previous = *it->second;
      if (it->second->file != job.file) job.previousFile = it->second->file;
    }
    plan.fetch.push_back(std::move(job));
  }
  return plan;
}

}  // namespace cli
