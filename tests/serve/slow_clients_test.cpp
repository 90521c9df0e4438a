// Clients that send slowly, or nothing, or too much at once, against both page
// servers (--editor and --serve) over real sockets on loopback: they hold
// connections, never the workers, so a normal request is still answered at
// once; each stage of a request has its deadline; connections are capped per
// address; and the memory that requests hold has a budget.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "editor/server.h"
#include "serve_support.h"
#include "serve/server.h"

namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;

#ifndef _WIN32

const editor::Asset kAssets[] = {{"/index.html", "text/html; charset=utf-8", "<p>page</p>"}};

enum class Kind { Editor, Serve };

// Either page server on loopback, started with `limits`.
struct AnyServer {
  std::unique_ptr<editor::Server> editorServer;
  std::unique_ptr<serve::Server> teamServer;
  Kind kind;

  AnyServer(Kind k, const editor::ServeLimits& limits) : kind(k) {
    if (k == Kind::Editor) {
      editorServer = std::make_unique<editor::Server>(*editor::ParseListenAddress(":0"), kAssets, limits);
      EXPECT_TRUE(editorServer->Start().ok());
    } else {
      serve::Settings s = servetest::TestSettings();
      s.mode = serve::Mode::Public;
      s.limits = limits;
      teamServer = std::make_unique<serve::Server>(std::move(s));
      EXPECT_TRUE(teamServer->Start().ok());
    }
  }
  int Port() const { return editorServer ? editorServer->Port() : teamServer->Port(); }
  // Where a document is checked.
  const char* CheckPath() const { return kind == Kind::Editor ? "/api/check" : "/api/v1/validate"; }
};

// A TCP connection to the server from `source`, one of the many loopback
// addresses (127.x.y.z), so that tests can be several clients.
struct Conn {
  int fd = -1;
  Conn(const std::string& source, int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ~Conn() {
    if (fd >= 0) ::close(fd);
  }
  Conn(const Conn&) = delete;
  Conn& operator=(const Conn&) = delete;

  bool Send(std::string_view s) const {
    while (!s.empty()) {
      const ssize_t n = ::send(fd, s.data(), s.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      s.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }
  // What arrives within `wait`, until the server closes the connection or,
  // with `oneAnswer`, a whole answer head has come.
  std::string Read(std::chrono::milliseconds wait, bool oneAnswer = false, bool* closed = nullptr) const {
    std::string got;
    const auto until = Steady::now() + wait;
    while (Steady::now() < until) {
      pollfd p{fd, POLLIN, 0};
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now());
      if (poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 1))) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      got.append(buf, static_cast<size_t>(n));
      if (oneAnswer && got.find("\r\n\r\n") != std::string::npos) break;
    }
    return got;
  }
  // Whether the server closes the connection within `wait`.
  bool ClosedWithin(std::chrono::milliseconds wait) const {
    bool closed = false;
    Read(wait, false, &closed);
    return closed;
  }
};

std::string Head(const std::string& method, const std::string& path, int port, const std::string& more = "") {
  return method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + more + "\r\n";
}

// The time a whole request from a client of its own takes to be answered 200.
std::chrono::milliseconds TimedGet(int port) {
  const auto start = Steady::now();
  Conn c("127.0.0.2", port);
  EXPECT_GE(c.fd, 0);
  EXPECT_TRUE(c.Send(Head("GET", "/", port, "Connection: close\r\n")));
  const std::string answer = c.Read(5s);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  return std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - start);
}

// A loopback address for the n-th of many clients.
std::string ClientAddress(int group, int n) { return "127.0." + std::to_string(group) + "." + std::to_string(n + 1); }

class SlowClientsTest : public ::testing::TestWithParam<Kind> {};

TEST_P(SlowClientsTest, DribblingAndIdleConnectionsDoNotDelayANormalRequest) {
  editor::ServeLimits limits;
  limits.workers = 4;  // far fewer than the connections held
  AnyServer server(GetParam(), limits);
  const int port = server.Port();
  // 200 connections that send their head a byte at a time and 200 that send
  // nothing, from 20 addresses (20 each, under the cap per address).
  std::vector<std::unique_ptr<Conn>> dribbling, idle;
  for (int i = 0; i < 200; ++i) {
    dribbling.push_back(std::make_unique<Conn>(ClientAddress(1, i % 20), port));
    idle.push_back(std::make_unique<Conn>(ClientAddress(1, i % 20), port));
    ASSERT_GE(dribbling.back()->fd, 0);
    ASSERT_GE(idle.back()->fd, 0);
  }
  const std::string head = Head("GET", "/", port);
  std::atomic<bool> done{false};
  std::thread dribble([&] {
    for (size_t at = 0; at < head.size() - 2 && !done; ++at) {
      for (auto& c : dribbling) c->Send(std::string_view(head).substr(at, 1));
      std::this_thread::sleep_for(50ms);
    }
  });
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(200ms);
    EXPECT_LT(TimedGet(port), 1000ms) << "request " << i;
  }
  done = true;
  dribble.join();
}

TEST_P(SlowClientsTest, EachStageHasItsDeadline) {
  editor::ServeLimits limits;
  limits.headDeadline = 500ms;
  limits.bodyGrace = 300ms;
  limits.minBodyRate = 1000;
  limits.keepAlive = 300ms;
  AnyServer server(GetParam(), limits);
  const int port = server.Port();

  // A head sent a byte every 100 ms is cut at its deadline, whatever each read.
  Conn head("127.0.0.3", port);
  const std::string text = Head("GET", "/", port);
  const auto start = Steady::now();
  bool closed = false;
  for (size_t at = 0; at < text.size() - 2 && !closed; ++at) {
    head.Send(std::string_view(text).substr(at, 1));
    head.Read(100ms, false, &closed);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(Steady::now() - start, 1500ms);

  // A body far slower than the minimum rate is cut once its grace is over.
  Conn body("127.0.0.3", port);
  body.Send(Head("POST", server.CheckPath(), port, "Content-Length: 100000\r\nContent-Type: text/plain\r\n"));
  const auto bodyStart = Steady::now();
  closed = false;
  while (!closed && Steady::now() - bodyStart < 3s) {
    body.Send("##########");
    body.Read(100ms, false, &closed);
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(Steady::now() - bodyStart, 1500ms);

  // A kept-alive connection left idle is closed after the keep-alive time.
  Conn kept("127.0.0.3", port);
  kept.Send(Head("GET", "/", port));
  EXPECT_EQ(kept.Read(2s, true).rfind("HTTP/1.1 200", 0), 0u);
  EXPECT_TRUE(kept.ClosedWithin(1500ms));
}

TEST_P(SlowClientsTest, ConnectionsAreCappedPerAddressAndIdleOnesMakeRoom) {
  editor::ServeLimits limits;
  limits.perAddress = 4;
  limits.maxConnections = 6;
  AnyServer server(GetParam(), limits);
  const int port = server.Port();

  std::vector<std::unique_ptr<Conn>> held;
  for (int i = 0; i < 4; ++i) held.push_back(std::make_unique<Conn>("127.0.0.4", port));
  std::this_thread::sleep_for(100ms);
  Conn fifth("127.0.0.4", port);
  EXPECT_TRUE(fifth.ClosedWithin(1s)) << "a fifth connection from one address";
  EXPECT_LT(TimedGet(port), 1000ms) << "another address";

  // At the cap of connections, the one idle longest after its answer is
  // closed to make room for a new client.
  Conn kept("127.0.0.5", port);
  kept.Send(Head("GET", "/", port));
  EXPECT_EQ(kept.Read(2s, true).rfind("HTTP/1.1 200", 0), 0u);
  Conn other("127.0.0.6", port);  // the sixth
  std::this_thread::sleep_for(100ms);
  EXPECT_LT(TimedGet(port), 1000ms) << "a seventh, in the place of the idle one";
  EXPECT_TRUE(kept.ClosedWithin(1s));
}

TEST_P(SlowClientsTest, LargeRequestsAreHeldToTheMemoryBudget) {
  editor::ServeLimits limits;
  limits.memory.totalBytes = 20u << 20;  // two bodies of 1 MiB with their work (8 MiB each)
  AnyServer server(GetParam(), limits);
  const int port = server.Port();
  const std::string body(1u << 20, '#');  // a YAML comment
  const std::string head = Head("POST", server.CheckPath(), port,
                                "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n");

  // Two heads from one client are taken (their bodies still to come); a third
  // from the same client is refused at once, and so is one from another client
  // beyond the budget.
  Conn a("127.0.0.7", port), b("127.0.0.7", port);
  a.Send(head);
  b.Send(head);
  std::this_thread::sleep_for(200ms);
  Conn sameClient("127.0.0.7", port);
  sameClient.Send(head);
  const std::string tooMany = sameClient.Read(2s, true);
  EXPECT_EQ(tooMany.rfind("HTTP/1.1 429", 0), 0u) << tooMany;
  EXPECT_NE(tooMany.find("Retry-After: 2"), std::string::npos) << tooMany;
  Conn otherClient("127.0.0.8", port);
  otherClient.Send(head);
  const std::string busy = otherClient.Read(2s, true);
  EXPECT_EQ(busy.rfind("HTTP/1.1 503", 0), 0u) << busy;
  EXPECT_NE(busy.find("Retry-After: 2"), std::string::npos) << busy;

  // The two are answered, and their share comes back: the next is taken.
  for (Conn* c : {&a, &b}) {
    c->Send(body);
    const std::string answer = c->Read(10s, true);
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
  }
  Conn after("127.0.0.8", port);
  after.Send(head + body);
  const std::string answer = after.Read(10s, true);
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 200);
}

TEST_P(SlowClientsTest, ABodyOverTheLimitIsRefusedTrulyWhateverItsType) {
  AnyServer server(GetParam(), {});
  const int port = server.Port();
  for (const char* type : {"application/x-www-form-urlencoded", "text/plain", "application/json"}) {
    // A form-typed body is read as any other: 100 KiB is no reason to refuse.
    Conn small("127.0.0.9", port);
    const std::string body(100 * 1024, '#');
    small.Send(Head("POST", server.CheckPath(), port,
                    std::string("Connection: close\r\nContent-Type: ") + type +
                        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n") +
               body);
    const std::string ok = small.Read(10s, true);
    EXPECT_EQ(ok.rfind("HTTP/1.1 200", 0), 0u) << type << ": " << ok.substr(0, 200);

    Conn big("127.0.0.9", port);
    big.Send(Head("POST", server.CheckPath(), port,
                  std::string("Content-Type: ") + type +
                      "\r\nContent-Length: " + std::to_string(editor::kMaxRequestBody + 1) + "\r\n"));
    const std::string refused = big.Read(5s);
    EXPECT_EQ(refused.rfind("HTTP/1.1 413", 0), 0u) << type << ": " << refused;
    EXPECT_NE(refused.find("Request body larger than 10 MiB"), std::string::npos) << refused;
  }
}

INSTANTIATE_TEST_SUITE_P(BothServers, SlowClientsTest, ::testing::Values(Kind::Editor, Kind::Serve),
                         [](const auto& info) { return info.param == Kind::Editor ? "Editor" : "Serve"; });

#endif  // _WIN32

}  // namespace
