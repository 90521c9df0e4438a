// Instance addresses through the built program: refused ones fail before any
// request; accepted ones reach the instance.
#include <gtest/gtest.h>
#include <stdlib.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

using testsupport::kFlow1;
using testsupport::RunBinary;

// Ends with the newline because refusals are compared with the whole error output. It must stay
// above the constants built from it, as they are initialized in the order written.
const std::string kExample = ", for example https://dev12345.service-now.com\n";
const std::string kNoScheme = "Error: instance URL must start with https:// (or http://)" + kExample;
const std::string kQuery =
    "Error: instance URL must not contain a query (\"?\") or a fragment (\"#\"): give the address alone" + kExample;
const std::string kClearWarning =
    "Warning: the instance URL uses http://, so credentials travel unencrypted; use https:// unless the "
    "network is trusted\n";

// The tree format is chosen for its "FLOW DIAGRAM" heading, by which a successful run is
// recognized.
std::vector<std::string> showArgs(const std::string& instance) {
  return {"--instance", instance, "--sys-id",   kFlow1,     "--user", "admin",
          "--pass",     "admin",  "--no-color", "--format", "tree"};
}

// Counts occurrences, so that a warning printed twice is told from one printed once.
size_t count(const std::string& text, const std::string& piece) {
  size_t n = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
  return n;
}

TEST(InstanceAddressTest, OnlyHttpAndHttpsAddressesReachTheInstance) {
#ifdef _WIN32
  GTEST_SKIP() << testsupport::kNoTlsServer;
#endif
  auto plain = testsupport::StartSampleInstance();
  auto tls = testsupport::StartSampleInstance({}, /*tls=*/true);
  ASSERT_TRUE(plain && tls);
  // Has no scheme by itself, so it serves as a refused address and as the base of others.
  const std::string hostPort = "127.0.0.1:" + std::to_string(plain->Port());
  // Through the fake instance as a proxy, a remote host name reaches it too.
  const std::string viaProxy = "http_proxy=http://" + hostPort + " no_proxy= NO_PROXY=";
  // The remote host name is never looked up: for plain http the client sends the request to the
  // proxy, which here is the fake instance. Clearing the no_proxy variables keeps the caller's
  // environment from bypassing it.
  struct Case {
    std::string instance;
    std::string env;
    std::string refusal;  // empty: accepted
    bool warns = false;
  } cases[] = {
      {"dev12345.example.com", "", kNoScheme},
      {hostPort, "", kNoScheme},
      {"ftp://" + hostPort, "",
       "Error: instance URL scheme \"ftp\" is not supported: use https:// (or http://)" + kExample},
      {"file:///etc/hostname", "",
       "Error: instance URL scheme \"file\" is not supported: use https:// (or http://)" + kExample},
      {"http://" + hostPort + "/?sysparm_limit=1", "", kQuery},
      {"http://" + hostPort + "#top", "", kQuery},
      {"https://", "", "Error: instance URL has no host" + kExample},
      {plain->BaseURL(), "", ""},
      {"http://localhost:" + std::to_string(plain->Port()) + "/", "", ""},
      {"http://dev12345.example.com", viaProxy, "", true},
      {tls->BaseURL(), std::string("SSL_CERT_FILE=") + TEST_CERT_FILE, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.instance);
    // Both counters restart for each address, as either instance may be the one that is reached.
    plain->ResetCounters();
    tls->ResetCounters();
    auto r = RunBinary(showArgs(c.instance), c.env);
    if (!c.refusal.empty()) {
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.err, c.refusal);
      EXPECT_EQ(r.out, "");
      // The sum covers both servers, so a refused address must not have led to a request on
      // either.
      EXPECT_EQ(plain->RequestCount() + tls->RequestCount(), 0u);
      continue;
    }
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("FLOW DIAGRAM"), std::string::npos);
    EXPECT_GT(plain->RequestCount() + tls->RequestCount(), 0u);
    // The clear-text warning is due for http to a remote host. The localhost address uses http too
    // but stays silent, as does https.
    EXPECT_EQ(count(r.err, kClearWarning), c.warns ? 1u : 0u) << r.err;
    // Counts warnings of any text, so an additional, different one fails too.
    EXPECT_EQ(count(r.err, "Warning:"), c.warns ? 1u : 0u) << r.err;
  }
  // The refusal is the same as a JSON error object.
  auto json = RunBinary(
      {"--instance", "ftp://" + hostPort, "--sys-id", kFlow1, "--user", "u", "--pass", "p", "--output", "json"});
  EXPECT_EQ(json.code, 1);
  // Compares the beginning only; the quotes around the scheme are escaped inside the JSON string.
  EXPECT_EQ(json.out.rfind("{\"error\":\"instance URL scheme \\\"ftp\\\" is not supported", 0), 0u) << json.out;
}

TEST(InstanceAddressTest, ExportRefusesTheSameAddressesBeforeAnyRequest) {
  auto plain = testsupport::StartSampleInstance();
  ASSERT_TRUE(plain);
  const std::string hostPort = "127.0.0.1:" + std::to_string(plain->Port());
  // One address for each kind of refusal: no scheme, a scheme that is not supported, and a
  // fragment. The full messages are checked in the test above, so here the common beginning is
  // enough.
  for (const std::string& instance : {hostPort, "ftp://" + hostPort, "http://" + hostPort + "#top"}) {
    SCOPED_TRACE(instance);
    auto r = RunBinary({"--instance", instance, "--export", kFlow1, "--user", "u", "--pass", "p"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("Error: instance URL", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(plain->RequestCount(), 0u);
  }
}

#ifndef _WIN32
// The hash-named copy of the test certificate that a CA directory needs.
std::string certDirectory() {
  // A writable array, because mkdtemp replaces the X's in place.
  char dir[] = "/tmp/tavrine-cadir-XXXXXX";
  if (mkdtemp(dir) == nullptr) return "";
  // Needs the openssl command on the path. Without its output the function returns "", which the
  // caller asserts against.
  FILE* p = popen((std::string("openssl x509 -hash -noout -in ") + TEST_CERT_FILE).c_str(), "r");
  if (p == nullptr) return "";
  char hash[64] = {0};
  const bool got = std::fgets(hash, sizeof hash, p) != nullptr;
  pclose(p);
  if (!got) return "";
  std::string name(hash);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  // OpenSSL looks up an authority in a directory by the hash of its subject name plus a number,
  // starting at 0. For a hash of 1a2b3c4d the file must be called 1a2b3c4d.0.
  std::filesystem::copy_file(TEST_CERT_FILE, std::string(dir) + "/" + name + ".0");
  return dir;
}

// The same https instance is asked each time and only the environment differs, so the exit code
// shows whether the certificate was accepted.
TEST(InstanceAddressTest, CertificateAuthoritiesFromTheEnvironment) {
  auto tls = testsupport::StartSampleInstance({}, /*tls=*/true);
  ASSERT_TRUE(tls);
  const std::string caDir = certDirectory();
  ASSERT_FALSE(caDir.empty());
  struct Case {
    std::string env;
    int code;
  } cases[] = {
      {"SSL_CERT_FILE= SSL_CERT_DIR=", 1},  // the system's CAs do not know the test certificate
      {std::string("SSL_CERT_FILE=") + TEST_CERT_FILE, 0},
      {"SSL_CERT_DIR=" + caDir, 0},
      {"SSL_CERT_FILE=/nonexistent/ca.pem", 1},
  };
  for (const auto& c : cases) {
    auto r = RunBinary(showArgs(tls->BaseURL()), c.env);
    EXPECT_EQ(r.code, c.code) << c.env << "\n" << r.err;
    if (c.code != 0) {
      // A refused certificate is reported as a failure of the first fetch, not by an error of its
      // own.
      EXPECT_NE(r.err.find("Error: fetch flow record: HTTP request: "), std::string::npos) << r.err;
    }
  }
  std::filesystem::remove_all(caDir);
}

#endif

}  // namespace
