// The editor's server, on loopback: the Host check, the body limit, loopback
// by default, and the program stopping cleanly on Ctrl+C.
#include "editor/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// The server answers from this table by path. "/" is not in it and is served as /index.html; a
// path found nowhere in it gets 404.
const editor::Asset kAssets[] = {
    {"/index.html", "text/html; charset=utf-8", "<p>page</p>"},
    {"/assets/app.js", "text/javascript; charset=utf-8", "run()"},
};

// Starts a server for the length of a test. The address has to parse, as the result is
// dereferenced unchecked. A failed start is only recorded, because ASSERT macros cannot be used in
// a constructor, so the test goes on and its requests fail as well.
struct Running {
  editor::Server server;
  explicit Running(const std::string& address) : server(*editor::ParseListenAddress(address), kAssets) {
    auto started = server.Start();
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().message());
  }
  // Asks the server for its port instead of taking it from the address, since the tests pass ":0"
  // and the real port is known only after Start.
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", server.Port());
    c.set_read_timeout(30, 0);
    c.set_write_timeout(30, 0);  // 10 MiB bodies, on a loaded machine or under Wine
    return c;
  }
};

TEST(EditorServerTest, ServesThePageTheChecksAndTheTemplates) {
  Running r(":0");
  auto c = r.client();
  auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->body, "<p>page</p>");
  EXPECT_EQ(page->get_header_value("X-Content-Type-Options"), "nosniff");
  auto script = c.Get("/assets/app.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  auto missing = c.Get("/etc/passwd");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);

  auto check = c.Post("/api/check", "name: n\n", "text/plain");
  ASSERT_TRUE(check);
  // A document with problems is still a successful check: the status is 200 and the problems are
  // in the body.
  EXPECT_EQ(check->status, 200);
  EXPECT_EQ(check->get_header_value("Content-Type"), "application/json");
  EXPECT_NE(check->body.find("\"message\":\"trigger is required when type is 'flow'\""), std::string::npos);

  auto flow = c.Get("/api/template?type=subflow");
  ASSERT_TRUE(flow);
  EXPECT_EQ(flow->status, 200);
  EXPECT_EQ(flow->body.rfind("# tavrine YAML Subflow Definition\n", 0), 0u);
  // The type is matched with its case, so "Flow" is a bad request and not the flow template.
  auto bad = c.Get("/api/template?type=Flow");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
}

TEST(EditorServerTest, AnswersOnlyForTheServedHost) {
  Running r(":0");
  auto c = r.client();
  const std::string port = std::to_string(r.server.Port());
  for (const std::string& host : {"127.0.0.1:" + port, "localhost:" + port, "[::1]:" + port}) {
    auto res = c.Get("/", {{"Host", host}});
    ASSERT_TRUE(res) << host;
    EXPECT_EQ(res->status, 200) << host;
  }
  for (const std::string& host : {"attacker.example:" + port, std::string("127.0.0.1:1"), std::string("127.0.0.1")}) {
    auto get = c.Get("/", {{"Host", host}});
    ASSERT_TRUE(get) << host;
    // 421 is Misdirected Request. GET and POST are both tried, so that neither the page nor the
    // check is answered under another host or port.
    EXPECT_EQ(get->status, 421) << host;
    EXPECT_EQ(get->body.find("<p>"), std::string::npos);
    auto post = c.Post("/api/check", {{"Host", host}}, "name: n\n", "text/plain");
    ASSERT_TRUE(post) << host;
    EXPECT_EQ(post->status, 421) << host;
  }
}

TEST(EditorServerTest, ReadsAtMostTenMiB) {
  Running r(":0");
  auto c = r.client();
  // The limit is inclusive: exactly kMaxRequestBody bytes are read and checked, and the one byte
  // added below turns the answer into 413.
  std::string body(editor::kMaxRequestBody, '#');  // a YAML comment: an empty document
  auto atLimit = c.Post("/api/check", body, "text/plain");
  ASSERT_TRUE(atLimit) << httplib::to_string(atLimit.error());
  EXPECT_EQ(atLimit->status, 200);
  EXPECT_NE(atLimit->body.find("name is required"), std::string::npos);
  body.push_back('#');
  auto over = c.Post("/api/check", body, "text/plain");
  // An answer has to arrive at all: closing the connection while the client is still sending would
  // give an error here instead of a status.
  ASSERT_TRUE(over) << httplib::to_string(over.error());
  EXPECT_EQ(over->status, 413);
}

// Connects to addr:port; true when something accepts the connection.
bool accepts(const char* addr, int port) {
  httplib::Client c(addr, port);
  c.set_connection_timeout(2);
  c.set_read_timeout(2);
  // Any HTTP answer counts, whatever its status. The result is null when none came within the
  // two-second limits.
  return c.Get("/") != nullptr;
}

TEST(EditorServerTest, AnAddressWithoutHostIsLoopbackOnly) {
  Running r(":0");
  EXPECT_EQ(r.server.URL(), "http://127.0.0.1:" + std::to_string(r.server.Port()) + "/");
  EXPECT_TRUE(accepts("127.0.0.1", r.server.Port()));
  // Bound to 127.0.0.1 alone, not to every address: another loopback address
  // of this machine finds nothing listening.
  EXPECT_FALSE(accepts("127.0.0.2", r.server.Port()));
}

TEST(EditorServerTest, StopsAndFreesThePort) {
  auto r = std::make_unique<Running>(":0");
  const int port = r->server.Port();
  r->server.Stop();
  // Stop may be called again on a stopped server, and destroying the stopped server afterwards has
  // to work too.
  r->server.Stop();
  EXPECT_FALSE(accepts("127.0.0.1", port));
  r.reset();
  // A port in use is refused with a message.
  Running first(":0");
  // Building a server on a port in use succeeds; it is Start that tries to bind and reports the
  // failure.
  editor::Server second(*editor::ParseListenAddress(":" + std::to_string(first.server.Port())), kAssets);
  auto started = second.Start();
  ASSERT_FALSE(started.ok());
  EXPECT_NE(started.error().message().find("cannot listen on 127.0.0.1:"), std::string::npos);
}

// The URL the running program printed, once it has.
std::string waitForURL(const testsupport::BinaryProcess& proc) {
  for (int i = 0; i < 500; ++i) {
    const std::string out = proc.Out();
    const size_t at = out.find("http://");
    if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
      return out.substr(at, out.find('\n', at) - at);
    }
    std::this_thread::sleep_for(20ms);
  }
  return "";
}

TEST(EditorCommandTest, RunsUntilInterruptedAndStopsCleanly) {
  testsupport::BinaryProcess proc({"--editor", ":0"});
  const std::string url = waitForURL(proc);
  ASSERT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << proc.Out() << proc.Err();
  // stoi stops at the first character that is not a digit, so a slash after the port does no harm.
  const int port = std::stoi(url.substr(std::string("http://127.0.0.1:").size()));
  httplib::Client c("127.0.0.1", port);
  auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  // This is the page of the program itself, not the one in kAssets, so only a general piece of it
  // is looked for.
  EXPECT_NE(page->body.find("<html"), std::string::npos);
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  // The wait is bounded, so a program that ignores the interrupt fails the test instead of hanging
  // it.
  const auto code = proc.WaitForExit(20s);
  ASSERT_TRUE(code) << "tavrine --editor did not end after the interrupt";
  EXPECT_EQ(*code, 0);
  EXPECT_NE(proc.Err().find("Editor stopped.\n"), std::string::npos) << proc.Err();
  EXPECT_FALSE(accepts("127.0.0.1", port));
}

TEST(EditorCommandTest, AHostWrittenOutIsWarnedAbout) {
  // 192.0.2.1 is reserved for documentation: nothing here has it, so the
  // bind fails after the warning and nothing is listened on.
  auto r = testsupport::RunBinary({"--editor", "192.0.2.1:3000"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "Warning: the editor listens on 192.0.2.1:3000, which other machines can reach; leave the host out "
            "(:3000) to serve this machine only\n"
            "Error: editor: cannot listen on 192.0.2.1:3000 (in use, or not an address of this machine)\n");
  EXPECT_EQ(r.out, "");
  // Port 65536 is refused while the address is read, so the program fails before it gets to any
  // warning.
  auto loop = testsupport::RunBinary({"--editor", "[::1]:65536"});
  EXPECT_EQ(loop.code, 1);
  EXPECT_EQ(loop.err.find("Warning"), std::string::npos) << loop.err;
}

}  // namespace
