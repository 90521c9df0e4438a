/*
 * Runs the self-update against a scripted release service and checks the error, the exact log, the
 * requests and the files left on disk. The fixture installs a dummy program and announces v1.3.0;
 * tests then publish a signed release, or a faulty variation, and run the update. The sequence
 * they pin down is version check, download, signature, verification, trial start and staging
 * beside the installed program, which stays unchanged. A started release creates a marker file,
 * which is how a test sees whether downloaded bytes were executed. The last tests call the URL,
 * rename command and copy helpers directly.
 */
#include "update/self_update.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

#include "platform/os.h"
#include "support/test_support.h"
#include "update/self_update_detail.h"
#include "update_fixtures.h"

namespace {

using namespace updatetest;

const std::string kCurrent = "v1.2.0";
const std::string kChecking = "Checking for updates...\n";
// A run that fails after the version check but before the signature is accepted logs exactly this.
const std::string kDownloading = "Checking for updates...\nDownloading v1.3.0...\n";
const std::string kTampered = "signature verification failed \u2014 downloaded binary may be tampered with";

struct Outcome {
  bool ok = false;
  std::string error;
  std::string log;
};

// GoogleTest builds a new fixture object for each test, so recorded requests, keys and files do
// not carry over between tests. Within one test they do.
class SelfUpdateTest : public ::testing::Test {
 protected:
  ReleaseService service;
  KeyPair keys;
  ScratchDir temp;     // where downloads go
  ScratchDir install;  // the installed program, reached through a link
  // Members are initialised in declaration order, so these three paths must stay below `install`,
  // which they are built from.
  std::string marker = install / "release-was-started";
  std::string program = install / "bin/tavrine";
  std::string link = install / "tavrine-link";

  void SetUp() override {
    std::filesystem::create_directories(install / "bin");
    WriteFile(program, "the installed program");
#ifdef _WIN32
    // Symbolic links take a privilege on Windows: the program is run from
    // where it is, named as the system names it.
    std::error_code ec;
    // `program` is overwritten because staged() and renameLine() derive the expected paths from
    // it, and `link` must then follow, as settings() passes it as the executable.
    program = platform::ResolveSymlinks(program, ec);
    ASSERT_FALSE(ec) << ec.message();
    link = program;
#else
    // The link lies outside bin, so an update that did not resolve it would stage the new file in
    // the wrong directory.
    std::filesystem::create_symlink(program, link);
#endif
    // Newer than kCurrent, so by default a run goes on to the download. Tests that need another
    // answer replace it.
    service.Latest("v1.3.0");
  }

  // Returns a fresh value on each call, so a test can spoil one field of its copy. Downloads go to
  // a directory of their own, which lets expectNothingLeft() demand that it is empty.
  update::Settings settings() const {
    update::Settings s;
    s.baseURL = service.BaseURL();
    s.publicKey = keys.PublicBase64();
    s.tempDir = temp.path;
    s.executable = link;
    return s;
  }
  // The edition must be passed in lower case, as it stands in the file name: "team" gives
  // tavrine-team-OS-ARCH, an empty one gives tavrine-OS-ARCH. Being static, it can serve as a
  // default argument in publish().
  static std::string releasePath(const std::string& edition = "") {
    const auto p = update::ThisPlatform();
    return "/releases/latest/tavrine-" + (edition.empty() ? "" : edition + "-") + p.os + "-" + p.arch + p.exeExt;
  }
  // A release that leaves a mark when it is started.
  std::string release(const std::string& version = "1.3.0") const {
#ifdef _WIN32
    // The "\\n" reaches the trailer as a backslash and an n, which the program turns into a line
    // end when it prints; the real line end after it closes the trailer line.
    return windowsRelease("marker=" + marker + "\nout=tavrine v" + version + "\\n\n");
#else
    return "#!/bin/sh\ntouch '" + marker + "'\necho \"tavrine v" + version + "\"\n";
#endif
  }
  // The signature covers exactly the bytes served. Tests that need the two to disagree set the
  // answers themselves.
  void publish(const std::string& body, const std::string& path = releasePath()) {
    service.Answer(path, 200, body);
    service.Answer(path + ".sig", 200, keys.Sign(body));
  }
  Outcome run(const update::Settings& s, const std::string& edition = "Community") const {
    std::ostringstream log;
    const auto st = update::SelfUpdate(kCurrent, edition, log, s);
    // The error is read only from a failed status; the log is kept either way, since a failed run
    // has printed its progress too.
    return Outcome{st.ok(), st.ok() ? "" : st.error().message(), log.str()};
  }
  Outcome run() const { return run(settings()); }
  std::string staged() const { return program + ".new" + update::ThisPlatform().exeExt; }
  // The command printed for completing the swap.
  std::string renameLine() const {
#ifdef _WIN32
    auto quoted = [](const std::string& path) {
      std::string out = "\"";
      for (const char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
      return out + "\"";
    };
    return "move /Y " + quoted(staged()) + " " + quoted(program);
#else
    // Built without escaping, so it matches only while the scratch path holds no single quote.
    // RenameCommandTest covers paths that do.
    return "mv -f '" + staged() + "' '" + program + "'";
#endif
  }
#ifdef _WIN32
  // A real program that does what `trailer` says when started (fake_release.cpp).
  static std::string windowsRelease(const std::string& trailer) {
    // The program searches its own file for the last "#release" line, so an earlier copy of that
    // text inside the executable does not count. The line end in front is part of what it searches
    // for.
    return ReadFile(FAKE_RELEASE_BINARY) + "\n#release\n" + trailer;
  }
#endif
  // Nothing was started or staged, and no temporary file is left.
  void expectNothingLeft(const std::string& name) const {
    // Nothing removes the marker between runs, so within one test this can hold only until a
    // release() body has been started.
    EXPECT_FALSE(Exists(marker)) << name;
    EXPECT_FALSE(Exists(staged())) << name;
    EXPECT_TRUE(temp.Entries().empty()) << name;
    EXPECT_EQ(ReadFile(program), "the installed program") << name;
  }
};

TEST_F(SelfUpdateTest, WithoutAServiceFailsAtOnce) {
  auto s = settings();
  // The empty log below shows that this check comes before the first progress line is printed.
  s.baseURL.clear();
  const auto r = run(s);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "no update service is configured in this build");
  EXPECT_EQ(r.log, "");
}

TEST_F(SelfUpdateTest, TheCommandLineReportsAMissingService) {
  // The fixture's settings do not reach the command, so the test passes only where the command
  // itself finds no service configured.
  const auto r = testsupport::RunCli({"update"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Update failed: no update service is configured in this build\n");
}

TEST_F(SelfUpdateTest, AlreadyUpToDateDownloadsNothing) {
  // The same version as kCurrent, without the "v". A valid release is published as well, so it is
  // the version comparison that stops the run and not a missing file.
  service.Latest("1.2.0");
  publish(release());
  const auto r = run();
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.log, kChecking + "Already up to date (v1.2.0)\n");
  EXPECT_EQ(service.Requests(), std::vector<std::string>{"/api/v1/version"});
  expectNothingLeft("up to date");
}

TEST_F(SelfUpdateTest, VersionCheckFailures) {
  struct Case {
    int status;
    std::string body;
    std::string error;  // the start of the message
  } cases[] = {
      {500, "oops", "version check returned HTTP 500"},
      {200, "not json", "parsing version response: "},
      {200, "{\"latest\":false}", "parsing version response: "},
  };
  for (const auto& c : cases) {
    service.Answer("/api/v1/version", c.status, c.body);
    const auto r = run();
    EXPECT_FALSE(r.ok);
    // With position 0, rfind can match only at the very start, so this is a "starts with" test
    // that leaves the rest of the message open.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
    EXPECT_EQ(r.log, kChecking);
  }
  auto s = settings();
  // Relies on nothing listening on port 1 of the local host: the connection fails, so there is no
  // HTTP status to report.
  s.baseURL = "http://127.0.0.1:1";
  const auto r = run(s);
  EXPECT_EQ(r.error.rfind("checking latest version: ", 0), 0u) << r.error;
}

TEST_F(SelfUpdateTest, AMissingReleaseFileFails) {
  const auto r = run();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "download returned HTTP 404");
  EXPECT_EQ(r.log, kDownloading);
  expectNothingLeft("404");
}

TEST_F(SelfUpdateTest, NothingUnverifiedIsStartedOrStaged) {
  const std::string body = release();
  KeyPair stranger;
  // The release is intact in each row, so only the signature or the key can cause the failure. A
  // key that cannot be used is reported as missing, not as tampering. The last row fixes the
  // order: with both absent, the signature is the one reported.
  struct Case {
    const char* name;
    int sigStatus;
    std::string sigBody;
    std::string key;
    std::string error;
  } cases[] = {
      {"signature missing", 404, "", keys.PublicBase64(), "signature file not available (HTTP 404)"},
      {"signature of other bytes", 200, keys.Sign(body + "x"), keys.PublicBase64(), kTampered},
      {"signature by another key", 200, stranger.Sign(body), keys.PublicBase64(), kTampered},
      {"signature as Base64 text", 200, Base64(keys.Sign(body)), keys.PublicBase64(), kTampered},
      {"signature cut short", 200, keys.Sign(body).substr(0, 63), keys.PublicBase64(), kTampered},
      {"no key", 200, keys.Sign(body), "", "no public key is configured to verify the download"},
      {"key not Base64", 200, keys.Sign(body), "not*base64*at*all*",
       "no public key is configured to verify the download"},
      {"key of 31 bytes", 200, keys.Sign(body), Base64(std::string(31, 'k')),
       "no public key is configured to verify the download"},
      {"missing signature and no key", 404, "", "", "signature file not available (HTTP 404)"},
  };
  for (const auto& c : cases) {
    service.Answer(releasePath(), 200, body);
    service.Answer(releasePath() + ".sig", c.sigStatus, c.sigBody);
    auto s = settings();
    s.publicKey = c.key;
    const auto r = run(s);
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.error, c.error) << c.name;
    EXPECT_EQ(r.log, kDownloading) << c.name;
    expectNothingLeft(c.name);
  }
}

TEST_F(SelfUpdateTest, AReleaseAtOrOverTheLimitIsRefused) {
  auto s = settings();
  // The limit is exclusive: 1048576 bytes are refused here, and the next test accepts 1048575. The
  // bodies carry valid signatures, so size is the only ground for refusal.
  s.maxDownload = 1048576;
  for (const size_t size : {size_t{1048576}, size_t{1048576 + 4096}, size_t{3 * 1048576}}) {
    publish(std::string(size, 'x'));
    const auto r = run(s);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "download exceeds maximum size (1 MB)") << size;
    expectNothingLeft(std::to_string(size));
  }
  // The signature is not even asked for.
  for (const auto& path : service.Requests()) EXPECT_EQ(path.find(".sig"), std::string::npos);
}

TEST_F(SelfUpdateTest, AReleaseJustUnderTheLimitIsTaken) {
  auto s = settings();
  s.maxDownload = 1048576;
  // The filler brings the body to one byte under the limit: size + 1 + (1048576 - size - 3) + 1 =
  // 1048575. The "#" makes it a comment to the shell, and on Windows a trailer line without "=",
  // which is skipped.
  const std::string body = release() + "#" + std::string(1048576 - release().size() - 3, 'x') + "\n";
  ASSERT_EQ(body.size(), 1048575u);
  publish(body);
  const auto r = run(s);
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ReadFile(staged()), body);
}

TEST_F(SelfUpdateTest, AReleaseThatDoesNotRunIsNotStaged) {
  // The signature is valid, so the run gets as far as starting the file, as the "Signature
  // verified." line in the log confirms.
  publish("this is not a program\n");
  auto r = run();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("verifying downloaded binary: ", 0), 0u) << r.error;
  // The program printed nothing, so the message ends right after the 9 characters of "\nOutput: ".
  // The size is tested first because size() - 9 would wrap around on a shorter message and make
  // compare throw.
  EXPECT_TRUE(r.error.size() >= 9 && r.error.compare(r.error.size() - 9, 9, "\nOutput: ") == 0) << r.error;
  EXPECT_EQ(r.log, kDownloading + "Signature verified.\n");
  expectNothingLeft("not a program");

#ifdef _WIN32
  publish(windowsRelease("err=broken\\n\nout=half\\n\nexit=3\n"));
#else
  publish("#!/bin/sh\necho broken >&2\necho half\nexit 3\n");
#endif
  r = run();
  // Both output streams end up in the message, here in the order they were written: standard error
  // first, then standard output.
  EXPECT_EQ(r.error, "verifying downloaded binary: exit status 3\nOutput: broken\nhalf\n");
  expectNothingLeft("exit 3");
}

TEST_F(SelfUpdateTest, AVerifiedReleaseIsStagedBesideTheResolvedExecutable) {
  const std::string body = release();
  publish(body);
  // A staged file left by an earlier run is replaced whole.
  WriteFile(staged(), std::string(5000, 'o'));
  const auto r = run();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.log, kDownloading + "Signature verified.\nDownloaded to " + staged() +
                       "\nTo complete the update, close tavrine and rename:\n  " + renameLine() + "\n");
  // The script release is shorter than the 5000 bytes staged before, so writing over them without
  // truncating would leave a tail and fail here.
  EXPECT_EQ(ReadFile(staged()), body);
  EXPECT_TRUE(Exists(marker));  // it was started with --version
  EXPECT_EQ(ReadFile(program), "the installed program");
  EXPECT_TRUE(temp.Entries().empty());
  // The signature is requested only after the release. The extra parentheses keep the commas of
  // the list from splitting the macro's arguments.
  EXPECT_EQ(service.Requests(), (std::vector<std::string>{"/api/v1/version", releasePath(), releasePath() + ".sig"}));
}

TEST_F(SelfUpdateTest, ANewStagedFileIsExecutable) {
  publish(release());
  ASSERT_TRUE(run().ok);
  // No file was staged beforehand, so these permissions come from the update itself. All three
  // execute bits must be set, for owner, group and others.
  EXPECT_EQ(Mode(staged()) & 0111, 0111u);
}

TEST_F(SelfUpdateTest, RedirectsAreFollowed) {
  const std::string body = release();
  // Release and signature are redirected separately, and the bodies exist only under /files, so
  // the run succeeds only if both redirects are followed.
  service.Redirect(releasePath(), "/files/abc");
  service.Answer("/files/abc", 200, body);
  service.Redirect(releasePath() + ".sig", "/files/abc.sig");
  service.Answer("/files/abc.sig", 200, keys.Sign(body));
  const auto r = run();
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_EQ(ReadFile(staged()), body);
}

TEST_F(SelfUpdateTest, ARedirectToNowhereIsATransportFailure) {
  // The redirect itself is a proper HTTP answer. The error must still speak of the failed
  // connection to its target, not of a status.
  service.Redirect(releasePath(), "http://127.0.0.1:1/release");
  const auto r = run();
  EXPECT_EQ(r.error.rfind("downloading binary: ", 0), 0u) << r.error;
  expectNothingLeft("redirect");
}

TEST_F(SelfUpdateTest, TheAnnouncedVersionReachesTheLogEscaped) {
  // The dot after v1.3.0 puts the rest into a fourth part, which version parsing drops, so this
  // still counts as newer. The escape character and the line end must appear in the log as visible
  // text, or they would act on the terminal and start a line of their own.
  service.Answer("/api/v1/version", 200, "{\"latest\":\"v1.3.0.\\u001b[2J\\nInjected\"}");
  const auto r = run();
  EXPECT_EQ(r.log, kChecking + "Downloading v1.3.0.\\x1b[2J\\nInjected...\n");
}

#ifndef _WIN32
// Behind a proxy, the proxy's answer to CONNECT is not the service's: a service
// that fails the TLS handshake is a transport failure, in the check and in the download.
TEST_F(SelfUpdateTest, ATlsFailureBehindAProxyIsATransportFailure) {
  ConnectProxy proxy;
  // A no_proxy inherited from the environment could exempt the service's host and bypass the
  // proxy, so both spellings are emptied.
  const ScopedEnv viaProxy("https_proxy", proxy.URL()), noneLower("no_proxy", ""), noneUpper("NO_PROXY", "");
  // The service speaks plain HTTP, so a TLS handshake with it fails.
  const std::string tlsURL = "https" + service.BaseURL().substr(4);
  auto s = settings();
  s.baseURL = tlsURL;
  auto r = run(s);
  EXPECT_EQ(r.error.rfind("checking latest version: ", 0), 0u) << r.error;
  service.Redirect(releasePath(), tlsURL + "/release");
  r = run();
  EXPECT_EQ(r.error.rfind("downloading binary: ", 0), 0u) << r.error;
  // One tunnel is for the first run's version check, the other for the second run's redirected
  // download. The second version check uses plain HTTP, to which https_proxy does not apply.
  EXPECT_EQ(proxy.Tunnels(), 2);
  expectNothingLeft("proxy");
}

TEST_F(SelfUpdateTest, AnInterruptEndsTheDownloadAtOnceAndLeavesNoFile) {
  service.Trickle(releasePath(), std::chrono::seconds(5));
  // Ignored unless the update handles interrupts itself: the download would go on.
  struct sigaction ignore {
  }, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old);
  std::chrono::steady_clock::time_point interruptedAt;
  // Polls for the temporary file up to 300 times at 10 ms, about 3 seconds, and then sends the
  // signal in either case, so a download that never starts cannot hang the thread.
  std::thread interrupter([&] {
    // Once the download is under way.
    for (int i = 0; i < 300 && temp.Entries().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    interruptedAt = std::chrono::steady_clock::now();
    kill(getpid(), SIGINT);
  });
  const auto r = run();
  // Taken before the join, so that waiting for the thread does not count as time spent in the
  // update.
  const auto returnedAt = std::chrono::steady_clock::now();
  // The join must come before interruptedAt is read, as the other thread writes it without a lock.
  // The old handler goes back only afterwards, so a signal sent late is still ignored and does not
  // end the test program.
  interrupter.join();
  sigaction(SIGINT, &old, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "downloading binary: context canceled");
  EXPECT_LT(returnedAt - interruptedAt, std::chrono::seconds(1));
  expectNothingLeft("interrupt");
}
#endif

TEST_F(SelfUpdateTest, TheEditionPicksTheFile) {
  publish(release(), releasePath("team"));
  const auto r = run(settings(), "Team");
  EXPECT_TRUE(r.ok) << r.error;
  // Request 0 is the version check, so 1 is the release. "Team" has become "team" in the file
  // name.
  EXPECT_EQ(service.Requests().at(1), releasePath("team"));
}

TEST(DownloadURLTest, EditionFileNames) {
  // The version and the announced download address passed below leave no trace in the result: only
  // base, edition and platform decide it. An edition without a file of its own, such as
  // "Enterprise", falls back to the plain name.
  const update::ReleasePlatform windows{"windows", "amd64", ".exe"};
  const std::string base = "https://updates.example";
  struct Case {
    const char* edition;
    const char* file;
  } cases[] = {
      {"Community", "tavrine-windows-amd64.exe"},  {"Team", "tavrine-team-windows-amd64.exe"},
      {"team", "tavrine-team-windows-amd64.exe"},  {"PRO", "tavrine-pro-windows-amd64.exe"},
      {"Enterprise", "tavrine-windows-amd64.exe"}, {"", "tavrine-windows-amd64.exe"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update::detail::buildDownloadURL(base, "v2.0.0", "https://d.example", c.edition, windows),
              base + "/releases/latest/" + c.file)
        << c.edition;
  }
  EXPECT_EQ(update::detail::buildDownloadURL(base, "1", "", "Community", {"linux", "arm64", ""}),
            base + "/releases/latest/tavrine-linux-arm64");
}

TEST(RenameCommandTest, QuotesBothPathsForTheShell) {
  // For Windows each backslash is doubled inside double quotes.
  EXPECT_EQ(update::detail::renameCommand("C:\\Program Files\\tavrine.exe.new.exe", "C:\\Program Files\\tavrine.exe",
                                          {"windows", "amd64", ".exe"}),
            "move /Y \"C:\\\\Program Files\\\\tavrine.exe.new.exe\" \"C:\\\\Program Files\\\\tavrine.exe\"");
  // A single quote cannot be escaped inside single quotes, so it becomes '\'': close the quoting,
  // add an escaped quote, open it again.
  EXPECT_EQ(
      update::detail::renameCommand("/opt/it's here/tavrine.new", "/opt/it's here/tavrine", {"linux", "amd64", ""}),
      "mv -f '/opt/it'\\''s here/tavrine.new' '/opt/it'\\''s here/tavrine'");
}

TEST(CopyFileTest, CopiesBytesIntoAnExecutableFile) {
  ScratchDir dir;
  // The length is given because the constructor would otherwise stop at the zero byte after "bin".
  // That byte and 0xff would expose a copy made as text.
  const std::string data("bin\0ary\xff", 8);
  WriteFile(dir / "src", data);
  ASSERT_TRUE(update::detail::copyFile(dir / "src", dir / "dst").ok());
  EXPECT_EQ(ReadFile(dir / "dst"), data);
#ifdef _WIN32
  EXPECT_EQ(Mode(dir / "dst") & 0200, 0200u);  // no execute bits: a writable, not read-only, file
#else
  EXPECT_EQ(Mode(dir / "dst") & 0111, 0111u);
#endif

  const auto missing = update::detail::copyFile(dir / "absent", dir / "dst2");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message().rfind("open " + (dir / "absent") + ": ", 0), 0u);
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(Exists(dir / "dst2"));
}

}  // namespace
