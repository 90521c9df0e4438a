// What keeps one user's session and instance from another, and the server
// from other sites: the Host check, the same-origin check and the CSRF
// token, the cookie's flags and lifetime, one instance per session, the
// allow-list beyond loopback.
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "fake_instance.h"
#include "serve/allow_list.h"
#include "serve/api.h"
#include "serve/request_checks.h"
#include "serve_support.h"

namespace {

using namespace std::chrono_literals;
using servetest::Browser;
using servetest::ManualClock;
using servetest::Running;
using testsupport::kFlow1;
using testsupport::kFlow2;

TEST(ServeSecurityTest, ForeignHostIsRefusedEverywhere) {
  Running r(servetest::TestSettings());
  Browser b(r);
  for (const std::string path : {"/", "/api/v1/server", "/api/v1/openapi.json", "/api/v1/session"}) {
    auto res = b.raw().Get(path, {{"Host", "attacker.example:" + std::to_string(r.server.Port())}});
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->status, 421) << path;
  }
  auto post = b.raw().Post("/api/v1/session", {{"Host", "attacker.example"}, {"Origin", "http://attacker.example"}},
                           "{}", "application/json");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 421);
}

TEST(ServeSecurityTest, EveryAnswerForbidsFramingSniffingAndInlineScript) {
  Running r(servetest::TestSettings());
  Browser b(r);
  for (const std::string path : {"/", "/flows", "/api/v1/server", "/api/v1/flows", "/nothing"}) {
    auto res = b.Get(path);
    ASSERT_TRUE(res) << path;
    EXPECT_EQ(res->get_header_value("X-Frame-Options"), "DENY") << path;
    EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff") << path;
    EXPECT_EQ(res->get_header_value("Referrer-Policy"), "same-origin") << path;
    const std::string csp = res->get_header_value("Content-Security-Policy");
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << path;
    EXPECT_NE(csp.find("default-src 'self'"), std::string::npos) << path;
    EXPECT_EQ(csp.find("script-src"), std::string::npos) << "scripts fall back to 'self': " << csp;
  }
}

TEST(ServeSecurityTest, StateChangesNeedTheSameOriginAndTheToken) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  Running r(servetest::TestSettings());
  const std::string form =
      nlohmann::json{{"instance", inst->BaseURL()}, {"user", "admin"}, {"password", "admin"}}.dump();
  Browser b(r);
  // Sign-in from another site, or with no origin at all, is refused.
  for (const httplib::Headers& h :
       {httplib::Headers{{"Origin", "http://evil.example"}}, httplib::Headers{{"Referer", "http://evil.example/page"}},
        httplib::Headers{}, httplib::Headers{{"Origin", "null"}}}) {
    auto res = b.raw().Post("/api/v1/session", h, form, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << res->body;
    EXPECT_FALSE(res->has_header("Set-Cookie"));
  }
  // A same-origin Referer stands in for a missing Origin.
  auto viaReferer = b.raw().Post("/api/v1/session", {{"Referer", r.origin() + "/signin"}}, form, "application/json");
  ASSERT_TRUE(viaReferer);
  EXPECT_EQ(viaReferer->status, 201) << viaReferer->body;

  ASSERT_EQ(b.SignIn(inst->BaseURL())->status, 201);
  const httplib::Headers withCookie{{"Cookie", b.cookie()}, {"Origin", r.origin()}};
  // Sign-out without the token, or with another, leaves the session as it was.
  for (const std::string& token : {std::string(), std::string("0000"), std::string(b.csrf().size(), '0')}) {
    httplib::Headers h = withCookie;
    if (!token.empty()) h.emplace("X-CSRF-Token", token);
    auto res = b.raw().Delete("/api/v1/session", h);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << token;
  }
  auto crossSite = b.raw().Delete(
      "/api/v1/session", {{"Cookie", b.cookie()}, {"X-CSRF-Token", b.csrf()}, {"Origin", "http://evil.example"}});
  ASSERT_TRUE(crossSite);
  EXPECT_EQ(crossSite->status, 403);
  EXPECT_EQ(b.Get("/api/v1/session")->status, 200);

  auto out = b.Delete("/api/v1/session");
  ASSERT_TRUE(out);
  EXPECT_EQ(out->status, 204);
  EXPECT_NE(out->get_header_value("Set-Cookie").find("Max-Age=0"), std::string::npos);
  EXPECT_EQ(b.Get("/api/v1/session")->status, 401);
  EXPECT_EQ(b.Get("/api/v1/flows")->status, 401);

  // A check of a document changes nothing: it needs neither.
  auto check = b.raw().Post("/api/v1/validate", "name: n\n", "application/yaml");
  ASSERT_TRUE(check);
  EXPECT_EQ(check->status, 200);
}

TEST(ServeSecurityTest, EveryRouteOfTheTableIsGuardedAsItsKindNeeds) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  Running r(servetest::TestSettings());
  Browser b(r);
  ASSERT_EQ(b.SignIn(inst->BaseURL())->status, 201);
  const auto concrete = [](std::string path) {
    for (const auto& [name, value] : {std::pair<std::string, std::string>{"{sys_id}", testsupport::kFlow1},
                                      {"{view}", "text"},
                                      {"{type}", "flow"}}) {
      if (const size_t at = path.find(name); at != std::string::npos) path.replace(at, name.size(), value);
    }
    return "/api/v1" + path;
  };
  // Only these answer without a session; every other route of the table needs
  // one, and each that changes state needs its token too, so that a route
  // added to the table cannot leave its guard out unnoticed.
  const std::set<std::string> open = {"GET /openapi.json", "GET /server", "GET /templates/{type}", "POST /validate",
                                      "POST /session"};
  for (const auto& route : serve::ApiRoutes(serve::Mode::App)) {
    const std::string name = route.method + " " + route.path;
    const std::string path = concrete(route.path);
    const auto send = [&](const httplib::Headers& h) {
      if (route.method == "GET") return b.raw().Get(path, h);
      if (route.method == "DELETE") return b.raw().Delete(path, h);
      return b.raw().Post(path, h, "{}", "application/json");
    };
    auto anonymous = send({{"Origin", r.origin()}});
    ASSERT_TRUE(anonymous) << name;
    EXPECT_EQ(anonymous->status == 401, open.count(name) == 0) << name << ": " << anonymous->status;
    if (route.method == "GET" || open.count(name)) continue;
    auto noToken = send({{"Origin", r.origin()}, {"Cookie", b.cookie()}});
    ASSERT_TRUE(noToken) << name;
    EXPECT_EQ(noToken->status, 403) << name;
  }
}

TEST(ServeSecurityTest, CookieFlagsAndSecureOnlyBehindATrustedTlsProxy) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  const std::string form =
      nlohmann::json{{"instance", inst->BaseURL()}, {"user", "admin"}, {"password", "admin"}}.dump();
  for (const bool trust : {false, true}) {
    auto settings = servetest::TestSettings();
    settings.trustProxy = trust;
    settings.allowList = *serve::AllowList::Parse(inst->BaseURL());
    Running r(std::move(settings));
    Browser b(r);
    for (const bool tls : {false, true}) {
      httplib::Headers h{{"Origin", r.origin()}};
      if (tls) h.emplace("X-Forwarded-Proto", "https");
      auto res = b.raw().Post("/api/v1/session", h, form, "application/json");
      ASSERT_TRUE(res);
      ASSERT_EQ(res->status, 201) << res->body;
      const std::string cookie = res->get_header_value("Set-Cookie");
      EXPECT_TRUE(cookie.starts_with("tavrine_session=")) << cookie;
      const std::string id = cookie.substr(16, cookie.find(';') - 16);
      EXPECT_EQ(id.size(), 64u) << "256 random bits, in hex";
      EXPECT_NE(cookie.find("; Path=/; HttpOnly; SameSite=Strict"), std::string::npos) << cookie;
      EXPECT_EQ(cookie.find("Secure") != std::string::npos, trust && tls) << cookie;
      const auto body = nlohmann::json::parse(res->body);
      EXPECT_EQ(body["csrf_token"].get<std::string>().size(), 64u);
      EXPECT_EQ(res->body.find("admin\",\"password"), std::string::npos);
      EXPECT_EQ(body.count("password"), 0u);
    }
  }
}

TEST(ServeSecurityTest, BehindATrustedProxyTheForwardedHostIsTheOrigin) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  const std::string form =
      nlohmann::json{{"instance", inst->BaseURL()}, {"user", "admin"}, {"password", "admin"}}.dump();
  for (const bool trust : {false, true}) {
    auto settings = servetest::TestSettings();
    settings.trustProxy = trust;
    // Behind a proxy, the network reaches a loopback server too: only listed instances.
    if (trust) settings.allowList = *serve::AllowList::Parse(inst->BaseURL());
    Running r(std::move(settings));
    Browser b(r);
    const httplib::Headers proxied{{"Origin", "https://flows.example.com"},
                                   {"X-Forwarded-Host", "flows.example.com"},
                                   {"X-Forwarded-Proto", "https"}};
    auto res = b.raw().Post("/api/v1/session", proxied, form, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, trust ? 201 : 403) << res->body;
    auto direct = b.raw().Post("/api/v1/session", {{"Origin", "https://flows.example.com"}}, form, "application/json");
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->status, 403);
  }
  auto settings = servetest::TestSettings();
  settings.trustProxy = true;
  Running unlisted(std::move(settings));
  Browser b(unlisted);
  EXPECT_EQ(b.SignIn(inst->BaseURL())->status, 403) << "a proxied loopback server needs the list";
}

TEST(ServeSecurityTest, SignInsAreLimitedPerClient) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  ManualClock clock;
  auto settings = servetest::TestSettings();
  settings.now = clock.clock();
  settings.signInsPerMinute = 2;
  Running r(std::move(settings));
  Browser b(r);
  EXPECT_EQ(b.SignIn(inst->BaseURL(), "admin", "guess1")->status, 401);
  EXPECT_EQ(b.SignIn(inst->BaseURL(), "admin", "guess2")->status, 401);
  auto limited = b.SignIn(inst->BaseURL());
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->status, 429);
  EXPECT_EQ(limited->get_header_value("Retry-After"), "30");
  clock.advance(30s);
  EXPECT_EQ(b.SignIn(inst->BaseURL())->status, 201);

  clock.advance(60s);
  auto big = b.Post("/api/v1/session", "{\"instance\":\"" + std::string(70 * 1024, 'x') + "\"}", "application/json");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
}

TEST(ServeSecurityTest, SessionsEndAfterThirtyMinutesIdleOrEightHours) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  ManualClock clock;
  auto settings = servetest::TestSettings();
  settings.now = clock.clock();
  Running r(std::move(settings));

  Browser idle(r);
  ASSERT_EQ(idle.SignIn(inst->BaseURL())->status, 201);
  clock.advance(29min);
  EXPECT_EQ(idle.Get("/api/v1/session")->status, 200) << "a request restarts the idle time";
  clock.advance(29min);
  EXPECT_EQ(idle.Get("/api/v1/session")->status, 200);
  clock.advance(30min);
  EXPECT_EQ(idle.Get("/api/v1/session")->status, 401);
  clock.advance(-30min);
  EXPECT_EQ(idle.Get("/api/v1/session")->status, 401) << "an expired session is gone, not asleep";

  Browser busy(r);
  ASSERT_EQ(busy.SignIn(inst->BaseURL())->status, 201);
  for (int i = 0; i < 23; ++i) {  // every 20 minutes for 7 h 40 min
    clock.advance(20min);
    ASSERT_EQ(busy.Get("/api/v1/session")->status, 200) << i;
  }
  EXPECT_LE(nlohmann::json::parse(busy.Get("/api/v1/session")->body)["expires_in"].get<int>(), 20 * 60);
  clock.advance(20min);
  EXPECT_EQ(busy.Get("/api/v1/session")->status, 401);
}

TEST(ServeSecurityTest, TwoSessionsOnTwoInstancesNeverSeeEachOthersFlows) {
  auto a = testsupport::StartSampleInstance();
  fake::Config other;
  other.user = "bob";
  other.password = "bob-secret";
  auto b = testsupport::StartSampleInstance(other);
  ASSERT_TRUE(a && b);
  // Instance b holds flow 2 only.
  auto flows = a->Tables().at("sys_hub_flow");
  nlohmann::json onlyTwo = nlohmann::json::array();
  for (const auto& f : flows) {
    if (f["sys_id"] == kFlow2) onlyTwo.push_back(f);
  }
  b->SetTable("sys_hub_flow", onlyTwo);

  Running r(servetest::TestSettings());
  Browser alice(r), bob(r);
  ASSERT_EQ(alice.SignIn(a->BaseURL())->status, 201);
  ASSERT_EQ(bob.SignIn(b->BaseURL(), "bob", "bob-secret")->status, 201);
  EXPECT_NE(alice.cookie(), bob.cookie());
  a->ResetCounters();
  b->ResetCounters();

  // Asked side by side, each gets its own instance's answer.
  std::string aliceList, bobList;
  std::thread t1([&] { aliceList = alice.Get("/api/v1/flows")->body; });
  std::thread t2([&] { bobList = bob.Get("/api/v1/flows")->body; });
  t1.join();
  t2.join();
  EXPECT_NE(aliceList.find(kFlow1), std::string::npos);
  EXPECT_EQ(bobList.find(kFlow1), std::string::npos);
  EXPECT_NE(bobList.find(kFlow2), std::string::npos);

  EXPECT_EQ(alice.Get(std::string("/api/v1/flows/") + kFlow1)->status, 200);
  EXPECT_EQ(bob.Get(std::string("/api/v1/flows/") + kFlow1)->status, 404);
  for (const auto& req : a->Requests()) EXPECT_NE(req.authorization.find("Basic"), std::string::npos);
  for (const auto& req : b->Requests()) {
    EXPECT_EQ(req.authorization, "Basic Ym9iOmJvYi1zZWNyZXQ=") << "bob:bob-secret, never alice's";
  }
  // One session's sign-out leaves the other.
  ASSERT_EQ(alice.Delete("/api/v1/session")->status, 204);
  EXPECT_EQ(bob.Get("/api/v1/session")->status, 200);
}

// Sessions signed in as the same user of the same instance share a fetch of
// a flow under way; a session signed in as anyone else never gets what was
// read with another's credentials, however close in time it asks.
TEST(ServeSecurityTest, AFetchIsSharedOnlyBySessionsSignedInAsTheSameUser) {
  fake::Config slowConfig;
  slowConfig.latency = std::chrono::milliseconds(50);  // a fetch is a few rounds of this
  slowConfig.moreUsers["bob"] = "bob-secret";
  auto slow = testsupport::StartSampleInstance(slowConfig);
  ASSERT_TRUE(slow);
  Running r(servetest::TestSettings());
  const std::string flow = std::string("/api/v1/flows/") + kFlow2 + "/tree";
  Browser first(r);
  ASSERT_EQ(first.SignIn(slow->BaseURL())->status, 201);
  slow->ResetCounters();
  ASSERT_EQ(first.Get(flow)->status, 200);
  const size_t oneFetch = slow->RequestCount();

  // Two at once: the second asks 20 ms into the first one's fetch.
  auto together = [&](Browser& a, Browser& b) {
    slow->ResetCounters();
    int statuses[2] = {0, 0};
    std::thread t([&] { statuses[0] = a.Get(flow)->status; });
    std::this_thread::sleep_for(20ms);
    statuses[1] = b.Get(flow)->status;
    t.join();
    EXPECT_EQ(statuses[0], 200);
    EXPECT_EQ(statuses[1], 200);
  };
  Browser alice(r), aliceElsewhere(r), bob(r);
  ASSERT_EQ(alice.SignIn(slow->BaseURL())->status, 201);
  ASSERT_EQ(aliceElsewhere.SignIn(slow->BaseURL())->status, 201);
  ASSERT_EQ(bob.SignIn(slow->BaseURL(), "bob", "bob-secret")->status, 201);
  together(alice, aliceElsewhere);
  EXPECT_EQ(slow->RequestCount(), oneFetch) << "one user's two sessions fetch once";

  Browser alice2(r);
  ASSERT_EQ(alice2.SignIn(slow->BaseURL())->status, 201);
  together(alice2, bob);
  EXPECT_EQ(slow->RequestCount(), 2 * oneFetch) << "two users fetch once each";
  size_t asBob = 0;
  for (const auto& req : slow->Requests()) asBob += req.authorization == "Basic Ym9iOmJvYi1zZWNyZXQ=" ? 1 : 0;
  EXPECT_EQ(asBob, oneFetch) << "bob's view was read with bob:bob-secret";
}

TEST(ServeSecurityTest, BeyondLoopbackOnlyAllowListedInstances) {
  auto a = testsupport::StartSampleInstance();
  auto b = testsupport::StartSampleInstance();
  ASSERT_TRUE(a && b);
  {
    Running open(servetest::TestSettings("0.0.0.0:0"));
    Browser br(open);
    auto res = br.SignIn(a->BaseURL());
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 403) << "no list: no instance";
    EXPECT_NE(res->body.find("TAVRINE_SERVE_ALLOW"), std::string::npos);
  }
  auto settings = servetest::TestSettings("0.0.0.0:0");
  settings.allowList = *serve::AllowList::Parse(a->BaseURL() + "/ , https://acme.service-now.com");
  Running r(std::move(settings));
  Browser br(r);
  EXPECT_EQ(br.SignIn(b->BaseURL())->status, 403);
  EXPECT_EQ(br.SignIn("http://127.0.0.1:1")->status, 403) << "not a way to probe ports";
  EXPECT_EQ(br.SignIn(a->BaseURL() + "/")->status, 201);

  // On loopback with no list, any instance may be signed in to, as from the command line.
  Running local(servetest::TestSettings());
  Browser lb(local);
  EXPECT_EQ(lb.SignIn(b->BaseURL())->status, 201);
  EXPECT_EQ(lb.SignIn(b->BaseURL(), "admin", "wrong")->status, 401);
  auto ftp = lb.SignIn("ftp://127.0.0.1/");
  ASSERT_TRUE(ftp);
  EXPECT_EQ(ftp->status, 400) << "the command line's address rules";
}

TEST(ServeSecurityTest, AListedInstanceCannotRedirectTheServerElsewhere) {
  auto hidden = testsupport::StartSampleInstance();  // stands for a host the allow-list leaves out
  ASSERT_TRUE(hidden);
  fake::Config cfg;
  cfg.redirects["sys_hub_flow"] = hidden->BaseURL() + "/api/now/table/sys_hub_flow";
  auto listed = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(listed);
  auto settings = servetest::TestSettings("0.0.0.0:0");
  settings.allowList = *serve::AllowList::Parse(listed->BaseURL());
  Running r(std::move(settings));
  Browser br(r);
  auto res = br.SignIn(listed->BaseURL());
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 502) << res->body;
  EXPECT_NE(res->body.find("redirects to " + hidden->BaseURL()), std::string::npos) << res->body;
  EXPECT_TRUE(hidden->Requests().empty()) << "the unlisted host is never reached";
}

TEST(ServeChecksTest, SameOriginCookieAndAllowList) {
  const struct {
    const char *host, *origin, *referer;
    bool same;
  } cases[] = {
      {"127.0.0.1:8080", "http://127.0.0.1:8080", "", true},
      {"team.example", "https://team.example", "", true},
      {"team.example", "https://TEAM.example", "", true},
      {"team.example", "https://team.example.evil", "", false},
      {"team.example", "https://evil.example", "https://team.example/x", false},  // Origin wins
      {"team.example", "", "https://team.example/flows", true},
      {"team.example", "", "https://team.example", true},
      {"team.example", "", "https://team.example@evil.example/", false},
      {"team.example", "null", "", false},
      {"team.example", "", "", false},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(serve::SameOrigin(c.host, c.origin, c.referer), c.same) << c.host << " " << c.origin << c.referer;
  }
  EXPECT_EQ(serve::CookieNamed("a=1; tavrine_session=xyz; b=2", "tavrine_session"), "xyz");
  EXPECT_EQ(serve::CookieNamed("xtavrine_session=1", "tavrine_session"), "");
  EXPECT_EQ(serve::ClientKey("10.0.0.1", "1.1.1.1, 2.2.2.2", false), "10.0.0.1");
  EXPECT_EQ(serve::ClientKey("10.0.0.1", "1.1.1.1, 2.2.2.2", true), "2.2.2.2");

  auto list = serve::AllowList::Parse("https://Acme.service-now.com/,\thttps://b.example:8443");
  ASSERT_TRUE(list.ok());
  EXPECT_TRUE(list->Allows("https://acme.service-now.com"));
  EXPECT_TRUE(list->Allows("https://b.example:8443/"));
  EXPECT_FALSE(list->Allows("http://acme.service-now.com"));
  EXPECT_FALSE(list->Allows("https://b.example"));
  EXPECT_FALSE(serve::AllowList::Parse("acme.service-now.com").ok());
}

}  // namespace
