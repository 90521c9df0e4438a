/*
 * Exercises the update check and its banner with a scratch home directory, a scripted service and
 * a fixed clock. CheckForUpdate first looks at the answer cached under the home directory: one
 * less than 24 hours old settles the matter, otherwise the service is asked and a usable answer is
 * stored, newer or not. Failures yield an empty result instead of an error and leave the cache as
 * it was. Tests prepare the cache or the service, run the check, then compare the result, the
 * number of requests and the file.
 */
#include "update/update_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "fake_instance.h"
#include "support/test_support.h"
#include "update_fixtures.h"

namespace {

using namespace std::chrono;
using namespace updatetest;

const std::string kCurrent = "v1.2.0";

class UpdateCheckTest : public ::testing::Test {
 protected:
  ScratchDir home;
  ReleaseService service;
  const system_clock::time_point now = sys_days(2026y / April / 16) + hours(12);

  update::Settings settings() const {
    update::Settings s;
    s.baseURL = service.BaseURL();
    s.homeDir = home.path;
    // The clock captures a copy of the instant, not the fixture, and makes cache ages exact: no
    // time passes between writing an entry and checking it.
    s.now = [t = now] { return t; };
    return s;
  }
  std::string stateDir() const { return home / ".tavrine"; }
  std::string cacheFile() const { return home / ".tavrine/.update-check"; }
  // The values go into the JSON as they are, so they must not contain quotes or backslashes.
  void writeCache(const std::string& latest, const std::string& checkedAt) {
    std::filesystem::create_directories(stateDir());
    WriteFile(cacheFile(), "{\"latest\":\"" + latest + "\",\"checked_at\":\"" + checkedAt + "\"}");
  }
  // A negative argument gives a time in the future: ago(hours(-5)) is five hours after `now`.
  std::string ago(hours h) const { return update::formatLocalRFC3339(now - h); }
};

TEST_F(UpdateCheckTest, AsksWithoutCacheAndRemembersTheAnswer) {
  service.Latest("v1.3.0");
  const auto info = update::CheckForUpdate(kCurrent, settings());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Latest, "v1.3.0");
  EXPECT_EQ(info->Download, "https://downloads.example/tavrine");
  EXPECT_EQ(service.Requests(), std::vector<std::string>{"/api/v1/version"});
  // The whole file is compared: the download address from the answer is not stored. Directory and
  // file are open to their owner only.
  EXPECT_EQ(ReadFile(cacheFile()),
            "{\"latest\":\"v1.3.0\",\"checked_at\":\"" + update::formatLocalRFC3339(now) + "\"}");
#ifndef _WIN32  // access on Windows follows the folder's ACL; there are no mode bits
  EXPECT_EQ(Mode(stateDir()), 0700u);
  EXPECT_EQ(Mode(cacheFile()), 0600u);
#endif
}

TEST_F(UpdateCheckTest, AnAnswerThatIsNotNewerIsRememberedToo) {
  service.Latest("1.2.0");
  EXPECT_FALSE(update::CheckForUpdate(kCurrent, settings()));
  // Storing this answer as well spares the service another request until the entry is a day old.
  EXPECT_EQ(ReadFile(cacheFile()), "{\"latest\":\"1.2.0\",\"checked_at\":\"" + update::formatLocalRFC3339(now) + "\"}");
}

TEST_F(UpdateCheckTest, CacheAgeDecidesWhetherToAsk) {
  // An entry is fresh while its age is below 24 hours, so exactly 24 already asks again. A time in
  // the future has a negative age and counts as fresh; one that cannot be parsed counts as stale.
  struct Case {
    const char* name;
    std::string checkedAt;
    bool asks;
  } cases[] = {
      {"23 hours old", ago(hours(23)), false},        {"25 hours old", ago(hours(25)), true},
      {"exactly 24 hours old", ago(hours(24)), true}, {"in the future", ago(hours(-5)), false},
      {"not RFC 3339", "2026-04-16 11:00:00", true},  {"empty", "", true},
  };
  for (const auto& c : cases) {
    // Each case has its own home and service, so request counts start at zero. The cache says
    // v9.0.0 and the service 1.0.0, on either side of kCurrent, so the result shows which of them
    // was used.
    ScratchDir caseHome;
    ReleaseService caseService;
    caseService.Latest("1.0.0");
    auto s = settings();
    s.baseURL = caseService.BaseURL();
    s.homeDir = caseHome.path;
    std::filesystem::create_directories(caseHome / ".tavrine");
    WriteFile(caseHome / ".tavrine/.update-check", "{\"latest\":\"v9.0.0\",\"checked_at\":\"" + c.checkedAt + "\"}");
    const auto info = update::CheckForUpdate(kCurrent, s);
    EXPECT_EQ(caseService.Requests().size(), c.asks ? 1u : 0u) << c.name;
    if (c.asks) {
      // The service's answer (1.0.0) is not newer, and replaces the cached one.
      EXPECT_FALSE(info) << c.name;
      EXPECT_NE(ReadFile(caseHome / ".tavrine/.update-check").find("\"latest\":\"1.0.0\""), std::string::npos)
          << c.name;
    } else {
      ASSERT_TRUE(info) << c.name;
      EXPECT_EQ(info->Latest, "v9.0.0");
      // The cache holds no download address, so one is made from the service's base address.
      EXPECT_EQ(info->Download, s.baseURL + "/download");
    }
  }
}

TEST_F(UpdateCheckTest, FreshCacheWithoutNewerVersionAnswersNothing) {
  writeCache("v1.2.0", ago(hours(1)));
  EXPECT_FALSE(update::CheckForUpdate(kCurrent, settings()));
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(UpdateCheckTest, DamagedCacheCausesARequest) {
  // An incomplete object, the wrong type at the top, the wrong type in a member and an empty file
  // are all treated as if there were no cache.
  for (const std::string content : {"{", "[]", "{\"latest\":1,\"checked_at\":\"x\"}", ""}) {
    ScratchDir caseHome;
    ReleaseService caseService;
    caseService.Latest("v1.3.0");
    auto s = settings();
    s.baseURL = caseService.BaseURL();
    s.homeDir = caseHome.path;
    std::filesystem::create_directories(caseHome / ".tavrine");
    WriteFile(caseHome / ".tavrine/.update-check", content);
    const auto info = update::CheckForUpdate(kCurrent, s);
    ASSERT_TRUE(info) << content;
    EXPECT_EQ(info->Latest, "v1.3.0");
    EXPECT_EQ(caseService.Requests().size(), 1u) << content;
  }
}

TEST_F(UpdateCheckTest, FailedAnswersLeaveTheCacheAlone) {
  // Several bodies name 9.0.0, which would show up as an update if the answer were accepted. The
  // one over 1 MiB is otherwise valid JSON, so its size alone rules it out.
  struct Case {
    const char* name;
    int status;
    std::string body;
  } cases[] = {
      {"server error", 500, "{\"latest\":\"9.0.0\"}"},
      {"not found", 404, ""},
      {"not JSON", 200, "<html>maintenance</html>"},
      {"latest is a number", 200, "{\"latest\":9}"},
      {"an array", 200, "[\"9.0.0\"]"},
      {"over 1 MiB", 200, "{\"latest\":\"9.0.0\",\"pad\":\"" + std::string(1100000, 'x') + "\"}"},
  };
  // At 48 hours the entry is too old to use, which forces a request. It must survive byte for
  // byte: a renewed time would silence the check for a day after a failure.
  const std::string stale = "{\"latest\":\"v1.0.0\",\"checked_at\":\"" + ago(hours(48)) + "\"}";
  for (const auto& c : cases) {
    std::filesystem::create_directories(stateDir());
    WriteFile(cacheFile(), stale);
    service.Answer("/api/v1/version", c.status, c.body);
    EXPECT_FALSE(update::CheckForUpdate(kCurrent, settings())) << c.name;
    EXPECT_EQ(ReadFile(cacheFile()), stale) << c.name;
  }
}

TEST_F(UpdateCheckTest, VersionMembersMatchWithoutRegardToCase) {
  // The unknown member "other" is skipped, although its value is an array.
  service.Answer("/api/v1/version", 200, "{\"Latest\":\"2.0.0\",\"DOWNLOAD\":\"https://d.example\",\"other\":[1]}");
  const auto info = update::CheckForUpdate(kCurrent, settings());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Latest, "2.0.0");
  EXPECT_EQ(info->Download, "https://d.example");
}

TEST_F(UpdateCheckTest, AServiceThatNeverAnswersCostsOnlyTheTimeoutAndLeavesNoTrace) {
  SilentListener silent;
  auto s = settings();
  s.baseURL = silent.BaseURL();
  s.versionTimeout = milliseconds(300);
  EXPECT_FALSE(update::CheckForUpdate(kCurrent, s));
  // The state directory is created only once there is an answer to store.
  EXPECT_FALSE(Exists(stateDir()));
}

TEST_F(UpdateCheckTest, AnUnreachableServiceAnswersNothing) {
  auto s = settings();
  s.baseURL = "http://127.0.0.1:1";
  EXPECT_FALSE(update::CheckForUpdate(kCurrent, s));
  EXPECT_FALSE(Exists(stateDir()));
}

TEST_F(UpdateCheckTest, WithoutAServiceNothingIsReadOrWritten) {
  service.Latest("v9.0.0");
  auto s = settings();
  s.baseURL.clear();
  EXPECT_FALSE(update::CheckForUpdate(kCurrent, s));
  EXPECT_FALSE(Exists(stateDir()));
  // This entry is fresh and newer, so it would produce a result if it were read. The empty result
  // shows that the missing service is noticed before the cache is consulted.
  writeCache("v9.0.0", ago(hours(1)));
  EXPECT_FALSE(update::CheckForUpdate(kCurrent, s));
  EXPECT_TRUE(service.Requests().empty());
}

TEST_F(UpdateCheckTest, AStateDirThatCannotBeMadeIsIgnored) {
  // A plain file in its place makes creating the directory fail whatever the permissions. The
  // answer is still returned, as storing it is optional.
  WriteFile(stateDir(), "a file where the directory belongs");
  service.Latest("v1.3.0");
  const auto info = update::CheckForUpdate(kCurrent, settings());
  ASSERT_TRUE(info);
  EXPECT_EQ(info->Latest, "v1.3.0");
}

TEST_F(UpdateCheckTest, TheBannerEscapesTheAnnouncedVersionFromTheAnswerAndTheCache) {
  service.Answer("/api/v1/version", 200, "{\"latest\":\"v1.3.0.\\u001b]0;x\\u0007\\nInjected\"}");
  // The order matters: the first pass asks the service and fills the cache, the second is served
  // from it, which the single request counted at the end confirms. The control characters
  // therefore also pass through the cache file before the banner escapes them.
  for (const char* source : {"answer", "cache"}) {
    const auto info = update::CheckForUpdate(kCurrent, settings());
    ASSERT_TRUE(info) << source;
    std::ostringstream out;
    update::PrintUpdateBanner(kCurrent, *info, out, "1");
    EXPECT_EQ(out.str(),
              "A newer version of tavrine is available: v1.3.0.\\x1b]0;x\\a\\nInjected (you have v1.2.0)\n"
              "Update: tavrine update\n")
        << source;
  }
  EXPECT_EQ(service.Requests().size(), 1u);
}

// The service is asked with the CA trust the instance client has
// (SSL_CERT_FILE, SSL_CERT_DIR), as behind a TLS-inspecting proxy.
TEST_F(UpdateCheckTest, TheSettingsCaTrustIsUsed) {
#ifdef _WIN32
  GTEST_SKIP() << testsupport::kNoTlsServer;
#endif
  auto tls = testsupport::StartSampleInstance({}, /*tls=*/true);
  ASSERT_TRUE(tls);
  auto s = settings();
  s.baseURL = tls->BaseURL();
  // Called directly because CheckForUpdate returns no error message to inspect. The test
  // certificate is not trusted yet, so the request fails before any HTTP status exists.
  const auto untrusted = update::fetchVersion(s, util::Context::Background());
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().message().rfind("checking latest version: ", 0), 0u) << untrusted.error().message();
  // With the certificate trusted, an HTTP status comes back, which proves that the TLS handshake
  // went through.
  s.caFile = TEST_CERT_FILE;
  const auto trusted = update::fetchVersion(s, util::Context::Background());
  ASSERT_FALSE(trusted);  // the instance knows no version endpoint, but it answered
  EXPECT_EQ(trusted.error().message().rfind("version check returned HTTP ", 0), 0u) << trusted.error().message();
}

TEST(UpdateBannerTest, DimUnlessNoColorIsSet) {
  const update::VersionInfo info{"v1.3.0", "https://downloads.example/tavrine"};
  // Any value that is not empty turns the colour off, "yes" as well as "1". Otherwise each line is
  // dimmed and reset on its own.
  struct Case {
    const char* noColor;
    const char* want;
  } cases[] = {
      {"",
       "\x1b[2mA newer version of tavrine is available: v1.3.0 (you have v0.1a)\x1b[0m\n"
       "\x1b[2mUpdate: tavrine update\x1b[0m\n"},
      {"1",
       "A newer version of tavrine is available: v1.3.0 (you have v0.1a)\n"
       "Update: tavrine update\n"},
  };
  for (const auto& c : cases) {
    std::ostringstream out;
    update::PrintUpdateBanner("v0.1a", info, out, c.noColor);
    EXPECT_EQ(out.str(), c.want) << "NO_COLOR=" << c.noColor;
  }
  std::ostringstream plain;
  // Neither version has a "v" here and the banner adds it, while "v0.1a" above does not get a
  // second one.
  update::PrintUpdateBanner("0.1a", update::VersionInfo{"1.3.0", ""}, plain, "yes");
  EXPECT_EQ(plain.str(), "A newer version of tavrine is available: v1.3.0 (you have v0.1a)\nUpdate: tavrine update\n");
}

}  // namespace
