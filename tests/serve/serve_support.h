#pragma once

// A team server on loopback for the tests, with a clock moved by hand, and a
// client that behaves as the server's own page in a browser: it sends the
// Origin of the server, keeps the session cookie and echoes the CSRF token.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "serve/server.h"
#include "support/test_support.h"

namespace servetest {

struct ManualClock {
  std::shared_ptr<std::atomic<int64_t>> seconds = std::make_shared<std::atomic<int64_t>>(0);
  serve::Clock clock() const {
    const auto base = std::chrono::steady_clock::now();
    return [s = seconds, base] { return base + std::chrono::seconds(s->load()); };
  }
  void advance(std::chrono::seconds d) const { *seconds += d.count(); }
};

inline serve::Settings TestSettings(const std::string& address = ":0") {
  serve::Settings s;
  s.address = *editor::ParseListenAddress(address);
  s.clientOptions = testsupport::TestClientOptions();
  s.version = "test";
  static const editor::Asset kAssets[] = {
      {"/index.html", "text/html; charset=utf-8", "<p>app</p>"},
      {"/assets/app.js", "text/javascript; charset=utf-8", "run()"},
  };
  s.assets = kAssets;
  return s;
}

struct Running {
  serve::Server server;
  explicit Running(serve::Settings s) : server(std::move(s)) {
    auto started = server.Start();
    EXPECT_TRUE(started.ok()) << (started.ok() ? "" : started.error().message());
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(server.Port()); }
};

class Browser {
 public:
  explicit Browser(const Running& r) : origin_(r.origin()), c_("127.0.0.1", r.server.Port()) {
    c_.set_read_timeout(60, 0);
    c_.set_write_timeout(60, 0);
  }
  httplib::Client& raw() { return c_; }
  const std::string& cookie() const { return cookie_; }
  const std::string& csrf() const { return csrf_; }

  httplib::Result Get(const std::string& path) { return c_.Get(path, headers(false)); }
  httplib::Result Post(const std::string& path, const std::string& body, const char* type) {
    return c_.Post(path, headers(true), body, type);
  }
  httplib::Result Delete(const std::string& path) { return c_.Delete(path, headers(true)); }

  // Signs in with Basic credentials; keeps the cookie and the token of a success.
  httplib::Result SignIn(const std::string& instance, const std::string& user = "admin",
                         const std::string& password = "admin") {
    const nlohmann::json form{{"instance", instance}, {"user", user}, {"password", password}};
    auto res = Post("/api/v1/session", form.dump(), "application/json");
    if (res && res->status == 201) {
      const std::string set = res->get_header_value("Set-Cookie");
      cookie_ = set.substr(0, set.find(';'));
      csrf_ = nlohmann::json::parse(res->body).value("csrf_token", "");
    }
    return res;
  }

 private:
  httplib::Headers headers(bool changes) const {
    httplib::Headers h;
    if (!cookie_.empty()) h.emplace("Cookie", cookie_);
    if (changes) {
      h.emplace("Origin", origin_);
      if (!csrf_.empty()) h.emplace("X-CSRF-Token", csrf_);
    }
    return h;
  }
  std::string origin_;
  httplib::Client c_;
  std::string cookie_, csrf_;
};

}  // namespace servetest
