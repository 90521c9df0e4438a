/*
 * Downloads a newer release, checks it and places it beside the current executable, leaving the
 * final rename to the user. SelfUpdate drives the steps in a fixed order: version check, download,
 * signature, trial run, copy. Each step returns early on failure, and a TempFileRemover that
 * outlives them all deletes the download. One cancellable context is shared by the network
 * requests, so an interrupt ends whichever is in progress.
 */
#include "update/self_update.h"

#include <algorithm>
#include <optional>

#include "net/http_transport.h"
#include "platform/interrupt.h"
#include "platform/os.h"
#include "update/http_get.h"
#include "update/release_version.h"
#include "update/self_update_detail.h"
#include "update/signature.h"
#include "update/update_check.h"
#include "util/text.h"

namespace update {

using detail::buildDownloadURL;
using detail::renameCommand;
using detail::copyFile;

namespace {

constexpr const char* kReleasePath = "/releases/latest";
constexpr const char* kTempPrefix = "tavrine-update-";
constexpr const char* kStagedMark = ".new";
constexpr unsigned kExecutableMode = 0755;
constexpr size_t kBytesPerMB = 1048576;

util::Error osError(const std::string& what, const std::error_code& ec) {
  return util::Error(what + ": " + ec.message());
}

// Removes the temporary download when the command ends, however it ends.
struct TempFileRemover {
  std::string path;
  ~TempFileRemover() {
    // The path stays empty until download has created its file, so an update that ends earlier has
    // nothing to remove.
    if (path.empty()) return;
    std::error_code ignored;
    // A destructor has no way to return an error, so a failed removal is dropped.
    platform::RemoveFile(path, ignored);
  }
};

// Single quotes for a POSIX shell: nothing inside them is special but the
// single quote itself.
std::string shellQuote(const std::string& s) {
  std::string out = "'";
  for (const char c : s) {
    if (c == '\'') {
      // Closes the quoted text, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
      out += "'\\''";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

// Streams the release file into a new temporary file, at most `maxDownload` bytes.
util::Status download(const std::string& url, const Settings& settings, const util::Context& ctx,
                      TempFileRemover& temp) {
  platform::File file;
  std::optional<util::Error> createFailure;
  std::optional<util::Error> writeFailure;
  size_t written = 0;
  // Runs on the first piece of a 200 answer, so an error answer leaves no file behind. Setting
  // temp.path hands the file to the caller's remover, which covers the later failures as well.
  auto create = [&] {
    std::error_code ec;
    file = platform::File::CreateTemp(settings.tempDir, kTempPrefix, settings.platform.exeExt, ec);
    if (ec) {
      createFailure = util::Error(ec.message()).Wrap("creating temp file");
      return false;
    }
    temp.path = file.Path();
    return true;
  };

  auto got =
      Get(settings, ctx, url, settings.downloadTimeout, settings.maxDownload, [&](long status, std::string_view piece) {
        // Stops at the first piece of an error page; the status check after the request then
        // reports the HTTP code.
        if (status != 200) return false;
        if (!file.IsOpen() && !create()) return false;
        std::error_code ec;
        file.Write(piece, ec);
        if (ec) {
          writeFailure = util::Error(ec.message()).Wrap("writing download");
          return false;
        }
        written += piece.size();
        return true;
      });

  // The order of these checks decides which error the user sees. The callback's own failures come
  // before bodyError, since they name the actual cause of a transfer that the callback stopped.
  if (!got) return got.error().Wrap("downloading binary");
  if (got->status != 200) return util::Error("download returned HTTP " + std::to_string(got->status));
  if (createFailure) return *createFailure;
  // An empty 200 body never reaches the callback, so the file is created here. A failed creation
  // in the callback has already returned above, which keeps this from trying a second time.
  if (temp.path.empty() && !create()) return *createFailure;  // an empty body
  if (writeFailure) return *writeFailure;
  if (got->bodyError) return got->bodyError->Wrap("writing download");
  // The file is closed before the caller changes its mode, reads it back by path and starts it.
  file.Close();
  // Reading stops at the limit, so a file of exactly that size is refused too.
  if (got->truncated || written == settings.maxDownload) {
    // The limit is shown in whole units of 1048576 bytes: the default 209715200 gives 200.
    return util::Error("download exceeds maximum size (" + std::to_string(settings.maxDownload / kBytesPerMB) + " MB)");
  }
  return {};
}

// Fetches the detached signature and checks the downloaded file against it.
util::Status verify(const std::string& url, const std::string& path, const Settings& settings,
                    const util::Context& ctx) {
  // The signature's address is the release file's own with ".sig" added, and at most kMaxSignature
  // bytes of it are read.
  auto sig = Get(settings, ctx, url + ".sig", settings.downloadTimeout, kMaxSignature);
  if (!sig) return sig.error().Wrap("signature file could not be fetched");
  if (sig->status != 200) {
    return util::Error("signature file not available (HTTP " + std::to_string(sig->status) + ")");
  }
  if (sig->bodyError) return sig->bodyError->Wrap("reading signature");
  std::error_code ec;
  // The check runs over the bytes read back from disk, the same file that is later started and
  // copied, and holds the whole binary in memory.
  const std::string binary = platform::ReadWholeFile(path, ec);
  if (ec) return util::Error(ec.message()).Wrap("reading downloaded binary for verification");
  // A key that does not decode ends the update with an error; there is no path that goes on
  // without a signature check.
  const auto key = decodePublicKey(settings.publicKey);
  if (!key) return util::Error("no public key is configured to verify the download");
  if (!verifySignature(binary, sig->body, *key)) {
    return util::Error("signature verification failed \u2014 downloaded binary may be tampered with");
  }
  return {};
}

// Starts the verified download with "--version" to see that it runs here.
util::Status tryRun(const std::string& path) {
  std::error_code ec;
  const platform::ProgramResult run = platform::RunProgram(path, {"--version"}, ec);
  std::string problem;
  // A failure to start is looked at first, as there is no exit to judge then. After an abnormal
  // end, exitCode is reported as the signal number.
  if (ec) {
    problem = "cannot start " + path + ": " + ec.message();
  } else if (!run.exitedNormally) {
    problem = "terminated by signal " + std::to_string(run.exitCode);
  } else if (run.exitCode != 0) {
    problem = "exit status " + std::to_string(run.exitCode);
  } else {
    return {};
  }
  return util::Error("verifying downloaded binary: " + problem + "\nOutput: " + run.output);
}

}  // namespace

std::string detail::buildDownloadURL(const std::string& baseURL, const std::string& /*latest*/,
                                     const std::string& /*download*/, const std::string& edition,
                                     const ReleasePlatform& platform) {
  const std::string releaseBase = baseURL + kReleasePath;
  // The edition is matched without regard to case: "Pro" on linux and amd64 gives a name ending in
  // "-pro-linux-amd64", while an unknown edition gets the plain "-linux-amd64" one.
  const std::string lower = util::ToLower(edition);
  if (lower == "pro" || lower == "team") {
    return releaseBase + "/tavrine-" + lower + "-" + platform.os + "-" + platform.arch + platform.exeExt;
  }
  return releaseBase + "/tavrine-" + platform.os + "-" + platform.arch + platform.exeExt;
}

std::string detail::renameCommand(const std::string& staged, const std::string& executable,
                                  const ReleasePlatform& platform) {
  if (platform.os == "windows") return "move /Y " + util::Quote(staged) + " " + util::Quote(executable);
  return "mv -f " + shellQuote(staged) + " " + shellQuote(executable);
}

util::Status detail::copyFile(const std::string& source, const std::string& destination) {
  std::error_code ec;
  platform::File in = platform::File::OpenRead(source, ec);
  if (ec) return osError("open " + source, ec);
  platform::File out = platform::File::Create(destination, kExecutableMode, ec);
  if (ec) return osError("open " + destination, ec);
  char buf[65536];
  while (true) {
    const size_t n = in.Read(buf, sizeof buf, ec);
    if (ec) return osError("read " + source, ec);
    // A read of zero bytes without an error marks the end of the source.
    if (n == 0) break;
    out.Write(std::string_view(buf, n), ec);
    if (ec) return osError("write " + destination, ec);
  }
  out.Close();
  in.Close();
  return {};
}

util::Status SelfUpdate(const std::string& version, const std::string& edition, std::ostream& log,
                        const Settings& settings) {
  if (settings.baseURL.empty()) return util::Error("no update service is configured in this build");
  // The update runs before any command's context exists; Ctrl+C ends its
  // requests at once, and the temporary download goes with them.
  const util::Context ctx = util::Context::Background().WithCancel();
  const platform::InterruptWatcher interrupts([ctx] { ctx.Cancel(); });

  log << "Checking for updates...\n" << std::flush;
  auto info = fetchVersion(settings, ctx);
  if (!info) return info.error();
  // An older published version also counts as up to date, so the command never downgrades: with
  // 1.2.0 installed and 1.1.9 published it stops here.
  if (!isNewer(info->Latest, version)) {
    log << "Already up to date (v" << withoutV(version) << ")\n";
    return {};
  }
  // The version text comes from the service, so control characters are escaped before it reaches
  // the terminal.
  log << "Downloading v" << util::EscapeControls(withoutV(info->Latest)) << "...\n" << std::flush;

  const std::string url = buildDownloadURL(settings.baseURL, info->Latest, info->Download, edition, settings.platform);
  if (auto ok = net::CheckURL(url); !ok) return ok.error().Wrap("building download request");
  // Declared ahead of the download so that its destructor runs on every return below, including
  // the successful one, by which time the staged copy exists.
  TempFileRemover temp;
  if (auto ok = download(url, settings, ctx, temp); !ok) return ok;
  std::error_code ec;
  // The mode has to be set before tryRun, which starts this very file.
  platform::SetPermissions(temp.path, kExecutableMode, ec);
  if (ec) return util::Error(ec.message()).Wrap("setting permissions");

  // Nothing downloaded is started or staged before its signature is checked.
  if (auto ok = verify(url, temp.path, settings, ctx); !ok) return ok;
  log << "Signature verified.\n" << std::flush;
  if (auto ok = tryRun(temp.path); !ok) return ok;

  std::string executable = settings.executable;
  if (executable.empty()) {
    executable = platform::ExecutablePath(ec);
    if (ec) return util::Error(ec.message()).Wrap("finding current executable");
  }
  // With links resolved, the staged file lands in the real executable's directory, and the printed
  // command replaces that file rather than a link pointing to it.
  executable = platform::ResolveSymlinks(executable, ec);
  if (ec) return util::Error(ec.message()).Wrap("resolving executable path");

  // The extension is added again after the mark, so "app.exe" is staged as "app.exe.new.exe" and
  // "app" as "app.new".
  const std::string staged = executable + kStagedMark + settings.platform.exeExt;
  if (auto ok = copyFile(temp.path, staged); !ok) return ok.error().Wrap("writing new binary");

  log << "Downloaded to " << staged << "\n"
      << "To complete the update, close tavrine and rename:\n"
      << "  " << renameCommand(staged, executable, settings.platform) << "\n";
  return {};
}

}  // namespace update
