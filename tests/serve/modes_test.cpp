// --public (no app, no sessions, a rate limit on checks), --dev (pages from
// the Vite dev server) and the command that runs the server.
#include <gtest/gtest.h>

#include <csignal>
#include <mutex>
#include <thread>

#include "fake_instance.h"
#include "serve/api.h"
#include "serve_support.h"

namespace {

using namespace std::chrono_literals;
using servetest::Browser;
using servetest::ManualClock;
using servetest::Running;

// The path of a route with its parameters filled in.
std::string concrete(std::string path) {
  for (const auto& [param, value] :
       {std::pair<std::string, std::string>{"{sys_id}", testsupport::kFlow1}, {"{view}", "tree"}, {"{type}", "flow"}}) {
    if (auto at = path.find(param); at != std::string::npos) path.replace(at, param.size(), value);
  }
  return "/api/v1" + path;
}

TEST(PublicModeTest, EveryAppRouteAndPageIsNotThere) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  auto settings = servetest::TestSettings();
  settings.mode = serve::Mode::Public;
  Running r(std::move(settings));
  Browser b(r);
  const auto pub = serve::ApiRoutes(serve::Mode::Public);
  size_t appOnly = 0;
  for (const auto& route : serve::ApiRoutes(serve::Mode::App)) {
    if (std::find(pub.begin(), pub.end(), route) != pub.end()) continue;
    ++appOnly;
    const std::string path = concrete(route.path);
    const nlohmann::json form{{"instance", inst->BaseURL()}, {"user", "admin"}, {"password", "admin"}};
    auto res = route.method == "GET"      ? b.Get(path)
               : route.method == "DELETE" ? b.Delete(path)
                                          : b.Post(path, form.dump(), "application/json");
    ASSERT_TRUE(res) << route.method << " " << path;
    EXPECT_EQ(res->status, 404) << route.method << " " << path;
    EXPECT_FALSE(res->has_header("Set-Cookie")) << path;
  }
  EXPECT_GE(appOnly, 7u);
  EXPECT_EQ(inst->RequestCount(), 0u) << "no instance is ever asked";
  for (const char* page : {"/signin", "/flows",
                           "/flows/"
                           "5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60",
                           "/editor", "/plan"}) {
    auto res = b.Get(page);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << page;
  }
  for (const char* page : {"/", "/reference", "/playground", "/templates", "/assets/app.js"}) {
    auto res = b.Get(page);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << page;
  }
  EXPECT_EQ(b.Get("/playground")->body, "<p>app</p>");
  EXPECT_EQ(nlohmann::json::parse(b.Get("/api/v1/server")->body)["mode"], "public");
  EXPECT_EQ(b.Get("/api/v1/templates/subflow")->status, 200);
}

TEST(PublicModeTest, ChecksAreRateLimitedPerClientAndBounded) {
  ManualClock clock;
  auto settings = servetest::TestSettings();
  settings.mode = serve::Mode::Public;
  settings.now = clock.clock();
  settings.validatePerMinute = 5;
  Running r(std::move(settings));
  Browser b(r);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(b.Post("/api/v1/validate", "name: n\n", "text/plain")->status, 200) << i;
  auto limited = b.Post("/api/v1/validate", "name: n\n", "text/plain");
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429);
  EXPECT_EQ(limited->get_header_value("Retry-After"), "12");
  clock.advance(12s);
  EXPECT_EQ(b.Post("/api/v1/validate", "name: n\n", "text/plain")->status, 200);
  EXPECT_EQ(b.Post("/api/v1/validate", "name: n\n", "text/plain")->status, 429);

  auto big = b.Post("/api/v1/validate", std::string(editor::kMaxRequestBody + 1, '#'), "text/plain");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
}

TEST(DevModeTest, PagesComeFromTheDevServerAndTheApiStaysHere) {
  httplib::Server vite;
  vite.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("<p>vite</p>", "text/html"); });
  vite.Get("/src/main.js", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content("hot(" + req.get_param_value("t") + ")", "text/javascript");
  });
  std::mutex seenMu;
  std::vector<std::string> seen;  // every target the dev server was asked for
  vite.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response&) {
    std::lock_guard<std::mutex> lock(seenMu);
    seen.push_back(req.target);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const int port = vite.bind_to_any_port("127.0.0.1");
  std::thread loop([&] { vite.listen_after_bind(); });
  while (!vite.is_running()) std::this_thread::sleep_for(1ms);

  for (const auto mode : {serve::Mode::App, serve::Mode::Public}) {
    auto settings = servetest::TestSettings();
    settings.mode = mode;
    settings.pages = serve::PageSource::DevServer;
    settings.devServer = "http://127.0.0.1:" + std::to_string(port);
    Running r(std::move(settings));
    Browser b(r);
    EXPECT_EQ(b.Get("/")->body, "<p>vite</p>");
    EXPECT_EQ(b.Get("/src/main.js?t=1")->body, "hot(1)");
    EXPECT_EQ(b.Get("/assets/app.js")->status, 404) << "the embedded files are not served";
    EXPECT_EQ(b.Get("/flows")->status, mode == serve::Mode::App ? 200 : 404);
    EXPECT_EQ(b.Get(std::string("/flows/") + testsupport::kFlow1)->status, mode == serve::Mode::App ? 200 : 404);
    // A path that climbs, however it is written, is refused before it is forwarded.
    for (const char* climbing :
         {"/flows/x/../../etc/passwd", "/../../etc/passwd", "/%2e%2e/%2e%2e/etc/passwd", "/src/..%2f..%2fetc/passwd",
          "/src%2f..%2f..%2fetc/passwd", "/src/%2E%2E/x", "/src/..\\..\\etc/passwd", "/src/.%2e/x"}) {
      auto refused = b.Get(climbing);
      ASSERT_TRUE(refused) << climbing;
      EXPECT_EQ(refused->status, 400) << climbing;
    }
    EXPECT_EQ(b.Get("/src/./main.js?t=2")->status, 400);
    EXPECT_EQ(b.Get("/api/v1/server")->status, 200);
    EXPECT_NE(b.Get("/")->get_header_value("Content-Security-Policy").find("connect-src 'self' ws://127.0.0.1:"),
              std::string::npos);
  }
  vite.stop();
  loop.join();
  for (const auto& target : seen) {
    EXPECT_EQ(target.find(".."), std::string::npos) << target;
    EXPECT_EQ(target.find('%'), std::string::npos) << target;
  }

  auto settings = servetest::TestSettings();
  settings.pages = serve::PageSource::DevServer;
  settings.devServer = "http://127.0.0.1:" + std::to_string(port);
  Running r(std::move(settings));
  Browser b(r);
  auto down = b.Get("/");
  ASSERT_TRUE(down);
  EXPECT_EQ(down->status, 502);
  EXPECT_NE(down->body.find("npm run dev"), std::string::npos);
}

TEST(ServeCommandTest, WarnsBeyondLoopbackAndChecksItsSettings) {
  // 192.0.2.1 is reserved for documentation: nothing here has it, so the
  // bind fails after the warnings and nothing is listened on.
  auto r = testsupport::RunCli({"--serve", "192.0.2.1:8080"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err,
            "Warning: the server listens on 192.0.2.1:8080, which other machines can reach; instance credentials "
            "then cross the network, so put it behind a TLS reverse proxy\n"
            "Warning: TAVRINE_SERVE_ALLOW is empty, so no instance can be signed in to; list the instances' "
            "addresses in it, separated by commas\n"
            "Error: serve: cannot listen on 192.0.2.1:8080 (in use, or not an address of this machine)\n");
  auto listed = testsupport::RunCli({"--serve", "192.0.2.1:8080", "--public"},
                                    {{"TAVRINE_SERVE_ALLOW", "https://acme.service-now.com"}});
  EXPECT_EQ(listed.err.find("TAVRINE_SERVE_ALLOW"), std::string::npos) << listed.err;
  EXPECT_EQ(listed.err.find("credentials"), std::string::npos) << "the public site takes none: " << listed.err;

  auto badList = testsupport::RunCli({"--serve", ":0"}, {{"TAVRINE_SERVE_ALLOW", "acme.service-now.com"}});
  EXPECT_EQ(badList.code, 1);
  EXPECT_NE(badList.err.find("TAVRINE_SERVE_ALLOW: \"acme.service-now.com\""), std::string::npos) << badList.err;
  for (const char* vite :
       {"http://192.0.2.1:5173", "https://127.0.0.1:5173", "http://127.0.0.1:5173/x", "http://user@127.0.0.1:5173"}) {
    auto dev = testsupport::RunCli({"--serve", ":0", "--dev"}, {{"TAVRINE_SERVE_VITE", vite}});
    EXPECT_EQ(dev.code, 1) << vite;
    EXPECT_NE(dev.err.find("must be http://host:port on this machine"), std::string::npos) << dev.err;
  }
}

TEST(ServeCommandTest, RunsUntilInterruptedAndStopsCleanly) {
  testsupport::BinaryProcess proc({"--serve", ":0", "--public"});
  std::string out;
  for (int i = 0; i < 500 && out.find('\n') == std::string::npos; ++i) {
    std::this_thread::sleep_for(20ms);
    out = proc.Out();
  }
  const std::string lead = "Server running at http://127.0.0.1:";
  ASSERT_EQ(out.rfind(lead, 0), 0u) << out << proc.Err();
  EXPECT_NE(out.find("/ (public site)\n"), std::string::npos) << out;
  const int port = std::stoi(out.substr(lead.size()));
  httplib::Client c("127.0.0.1", port);
  auto info = c.Get("/api/v1/server");
  ASSERT_TRUE(info);
  EXPECT_EQ(nlohmann::json::parse(info->body)["mode"], "public");
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  const auto code = proc.WaitForExit(20s);
  ASSERT_TRUE(code) << "tavrine --serve did not end after the interrupt";
  EXPECT_EQ(*code, 0);
  EXPECT_NE(proc.Err().find("Server stopped.\n"), std::string::npos) << proc.Err();
}

}  // namespace
