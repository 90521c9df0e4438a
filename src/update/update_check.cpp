#include "update/update_check.h"

#include "platform/os.h"
#include "update/http_get.h"
#include "update/release_version.h"
#include "util/ansi.h"
#include "util/json_read.h"
#include "util/json_writer.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace update {

namespace {

constexpr const char* kStateDirName = ".tavrine";
constexpr const char* kCacheFileName = ".update-check";
constexpr const char* kVersionPath = "/api/v1/version";
constexpr const char* kDownloadPagePath = "/download";

constexpr util::StrictJson kMembers(util::StrictJson::Match::IgnoreCase);

// How often the service is asked at most.
constexpr auto kCheckInterval = std::chrono::hours(24);

// What the update check remembers between runs.
struct cacheEntry {
  std::string Latest;
  std::string CheckedAt;  // RFC 3339, whole seconds, local offset
};

TimePoint now(const Settings& settings) { return settings.now ? settings.now() : std::chrono::system_clock::now(); }

// Parses a JSON object whose members are all strings; null reads as an empty
// object. Member names match without regard to letter case.
util::Result<nlohmann::json> parseObject(const std::string& text, const char* what) {
  auto doc = util::ParseJson(text);
  if (!doc) return doc.error();
  if (doc->is_null()) return nlohmann::json::object();
  if (!doc->is_object()) {
    return util::Error(std::string("cannot unmarshal ") + doc->type_name() + " into " + what);
  }
  return std::move(*doc);
}

// Decodes the version endpoint's JSON answer.
util::Result<VersionInfo> decodeVersionInfo(const std::string& body) {
  auto doc = parseObject(body, "version info");
  if (!doc) return doc.error();
  try {
    return VersionInfo{kMembers.String(*doc, "latest"), kMembers.String(*doc, "download")};
  } catch (const util::JsonShapeError& e) {
    return util::Error(e.message);
  }
}

// The state directory: ".tavrine" in the home directory.
util::Result<std::string> configDir(const Settings& settings) {
  std::string home = settings.homeDir;
  if (home.empty()) {
    std::error_code ec;
    home = platform::HomeDir(ec);
    if (ec) return util::Error("home directory: " + ec.message());
  }
  return platform::JoinPath(home, kStateDirName);
}

util::Result<std::string> cachePath(const Settings& settings) {
  auto dir = configDir(settings);
  if (!dir) return dir.error();
  return platform::JoinPath(*dir, kCacheFileName);
}

util::Result<cacheEntry> loadCache(const Settings& settings) {
  auto path = cachePath(settings);
  if (!path) return path.error();
  std::error_code ec;
  const std::string text = platform::ReadWholeFile(*path, ec);
  if (ec) return util::Error("read " + *path + ": " + ec.message());
  auto doc = parseObject(text, "cache entry");
  if (!doc) return doc.error().Wrap("decode cache");
  try {
    return cacheEntry{kMembers.String(*doc, "latest"), kMembers.String(*doc, "checked_at")};
  } catch (const util::JsonShapeError& e) {
    return util::Error("decode cache: " + e.message);
  }
}

// Creates the state directory (0700) when missing and writes the cache (0600).
util::Status saveCache(const Settings& settings, const cacheEntry& entry) {
  auto dir = configDir(settings);
  if (!dir) return dir.error();
  std::error_code ec;
  platform::MakePrivateDirs(*dir, ec);
  if (ec) return util::Error("create " + *dir + ": " + ec.message());
  std::string text;
  {
    util::JsonWriter w(text);
    w.BeginObject();
    w.Key("latest");
    w.String(entry.Latest);
    w.Key("checked_at");
    w.String(entry.CheckedAt);
    w.EndObject();
  }
  const std::string path = platform::JoinPath(*dir, kCacheFileName);
  platform::WritePrivateFile(path, text, ec);
  if (ec) return util::Error("write " + path + ": " + ec.message());
  return {};
}

}  // namespace

util::Result<VersionInfo> fetchVersion(const Settings& settings, const util::Context& ctx) {
  auto answer = Get(settings, ctx, settings.baseURL + kVersionPath, settings.versionTimeout, kMaxVersionAnswer);
  if (!answer) return answer.error().Wrap("checking latest version");
  if (answer->status != 200) {
    return util::Error("version check returned HTTP " + std::to_string(answer->status));
  }
  if (answer->bodyError) return answer->bodyError->Wrap("parsing version response");
  auto info = decodeVersionInfo(answer->body);
  if (!info) return info.error().Wrap("parsing version response");
  return info;
}

std::optional<VersionInfo> CheckForUpdate(const std::string& version, const Settings& settings) {
  // A build without an update service never looks.
  if (settings.baseURL.empty()) return std::nullopt;

  if (auto cached = loadCache(settings)) {
    // A time in the future counts as recent too.
    if (auto at = parseRFC3339(cached->CheckedAt); at && now(settings) - *at < kCheckInterval) {
      if (!isNewer(cached->Latest, version)) return std::nullopt;
      return VersionInfo{cached->Latest, settings.baseURL + kDownloadPagePath};
    }
  }

  auto info = fetchVersion(settings, util::Context::Background());
  if (!info) return std::nullopt;
  // A cache that cannot be written only means asking again next time.
  (void)saveCache(settings, cacheEntry{info->Latest, formatLocalRFC3339(now(settings))});
  if (!isNewer(info->Latest, version)) return std::nullopt;
  return std::move(*info);
}

void PrintUpdateBanner(const std::string& version, const VersionInfo& info, std::ostream& out,
                       const std::string& noColor) {
  const bool color = noColor.empty();
  const char* on = color ? util::ansi::kDim : "";
  const char* off = color ? util::ansi::kReset : "";
  // The service's text, or the cache's, must not steer the terminal.
  out << on << "A newer version of tavrine is available: v" << util::EscapeControls(withoutV(info.Latest))
      << " (you have v" << withoutV(version) << ")" << off << "\n";
  out << on << "Update: tavrine update" << off << "\n";
}

}  // namespace update
