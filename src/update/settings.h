#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "update/timestamp.h"

namespace update {

// Limits and timeouts of the talks with the update service.
constexpr auto kVersionTimeout = std::chrono::seconds(2);
constexpr auto kDownloadTimeout = std::chrono::seconds(120);  // download and signature, each
constexpr size_t kMaxVersionAnswer = 1048576;                 // 1 MiB
constexpr size_t kMaxDownload = 209715200;                    // 200 MiB
constexpr size_t kMaxSignature = 1024;

// How a build's platform is named in release file names and commands.
struct ReleasePlatform {
  std::string os;      // "windows", "linux", ...
  std::string arch;    // "amd64", "arm64", ...
  std::string exeExt;  // ".exe" on Windows, empty elsewhere
};

// This build's own platform.
ReleasePlatform ThisPlatform();

// Everything the update check and self-update take from the build and the
// machine; tests point them at their own service, key, directories and clock.
struct Settings {
  // The update service's scheme and host; empty when none is configured.
  std::string baseURL;
  // The release-signing Ed25519 public key as Base64.
  std::string publicKey;
  // Empty: the user's home directory.
  std::string homeDir;
  // Empty: the system's temporary directory.
  std::string tempDir;
  // Empty: the running executable.
  std::string executable;
  ReleasePlatform platform = ThisPlatform();
  std::chrono::milliseconds versionTimeout = kVersionTimeout;
  std::chrono::milliseconds downloadTimeout = kDownloadTimeout;
  size_t maxDownload = kMaxDownload;
  // The CA trust of the instance client (SSL_CERT_FILE, SSL_CERT_DIR): a bundle
  // to trust instead of the system's and a directory of further CA
  // certificates; empty: the system's.
  std::string caFile;
  std::string caPath;
  // Empty: the system clock.
  std::function<TimePoint()> now;
};

// The settings stamped into this build; the caller adds the CA trust.
Settings BuildSettings();

}  // namespace update
