/*
 * Stores the text of a flow in a file named by flow and time, and can later overwrite that same
 * file. Saving checks the sys_id, settles the home directory, makes the folders, picks a free name
 * and only then writes, returning the path. A later rewrite takes that path, so the caller has to
 * keep it.
 */
#include "apply/backup.h"

#include <cstdio>
#include <filesystem>

#include "platform/os.h"
#include "util/sys_id.h"

namespace apply {

namespace {

// "2026-12-15T21-04-05Z": a UTC time that every file system takes as a name.
std::string timeName(std::chrono::system_clock::time_point now) {
  // Taking off the floored day leaves a remainder below 24 hours, which hh_mm_ss splits into clock
  // fields. Fractions of a second are dropped, so two saves within one second get the same name.
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day ymd{day};
  const std::chrono::hh_mm_ss hms{std::chrono::floor<std::chrono::seconds>(now - day)};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d-%02d-%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

}  // namespace

util::Result<std::string> SaveBackup(const std::string& homeDir, const std::string& sysID, const std::string& text,
                                     std::chrono::system_clock::time_point now) {
  // The sys_id names a folder, so only a real one is taken.
  if (!util::IsSysID(sysID)) return util::Error("not a sys_id: " + sysID);
  std::string home = homeDir;
  if (home.empty()) {
    std::error_code ec;
    home = platform::HomeDir(ec);
    if (ec) return util::Error("home directory: " + ec.message());
  }
  const std::string dir =
      platform::JoinPath(platform::JoinPath(platform::JoinPath(home, ".tavrine"), "backups"), sysID);
  std::error_code ec;
  platform::MakePrivateDirs(dir, ec);
  if (ec) return util::Error("creating " + dir + ": " + ec.message());
  const std::string stem = platform::JoinPath(dir, timeName(now));
  std::string path = stem + ".yaml";
  // With "X.yaml" and "X-2.yaml" present, the third try, "X-3.yaml", is taken. A check that fails
  // counts as absent, which ends the loop.
  for (int n = 2; std::filesystem::exists(path, ec); ++n) path = stem + "-" + std::to_string(n) + ".yaml";
  platform::WritePrivateFile(path, text, ec);
  if (ec) return util::Error("writing " + path + ": " + ec.message());
  return path;
}

util::Status RewriteBackup(const std::string& path, const std::string& text) {
  std::error_code ec;
  platform::WritePrivateFile(path, text, ec);
  if (ec) return util::Error("writing " + path + ": " + ec.message());
  return {};
}

}  // namespace apply
