#include "convert/flow_file_name.h"

namespace convert {

namespace {

bool kept(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

// Whether `c` may stand at either end of the stem: not a dot (hidden files,
// "..") and not the "_" of a replaced run.
bool trimmed(char c) { return c == '.' || c == '_'; }

}  // namespace

std::string FlowFileName(std::string_view flowName, std::string_view sysID, size_t idChars) {
  std::string stem;
  for (const char c : flowName) {
    const char put = kept(c) ? c : '_';
    // One "_" for a run of replaced characters, one dot for a run of dots.
    if ((put == '_' || put == '.') && !stem.empty() && stem.back() == put) continue;
    stem.push_back(put);
  }
  if (stem.size() > kMaxFileNameStem) stem.resize(kMaxFileNameStem);
  size_t begin = 0, end = stem.size();
  while (begin < end && trimmed(stem[begin])) ++begin;
  while (end > begin && trimmed(stem[end - 1])) --end;
  stem = stem.substr(begin, end - begin);
  if (stem.empty()) stem = "flow";
  std::string id(sysID.substr(0, idChars));
  for (char& c : id) {
    if (!kept(c) || c == '.') c = '_';
  }
  return stem + "-" + id + ".yaml";
}

}  // namespace convert
