/*
 * Runs the HTTP transport and the client above it against local fake instances, which record
 * requests, connections and concurrency and can be told to hang, delay, redirect or send oversized
 * bodies. The tests cover body limits, cancellation, connection reuse and bounds, writes and
 * redirects. Most start a server, send through a transport or a client, then compare both the
 * result and what the server counted, since a request that must not be sent shows up only there.
 * Where a second thread cancels or sends, it is joined before its results are read.
 */
#include "net/http_transport.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <string_view>
#include <thread>
#include <vector>

#include "fake_instance.h"
#include "sn/auth.h"
#include "sn/client.h"
#include "sn/table_query.h"
#include "support/test_support.h"

namespace {

TEST(HttpTransportTest, BodyIsCutAtTheCapWithoutError) {
  fake::Config cfg;
  // The table answers with 4096 bytes more than the transport keeps. The send still succeeds with
  // status 200, and the size of the body is the one sign of the cut.
  cfg.oversizeTables["sys_hub_flow"] = net::kMaxResponseBody + 4096;
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  net::HttpTransport http;
  net::HttpRequest req;
  req.url = inst->BaseURL() + "/api/now/table/sys_hub_flow";
  req.SetHeader("Authorization", sn::BasicAuthHeader("admin", "admin"));
  auto resp = http.Send(req);
  ASSERT_TRUE(resp.ok()) << resp.error().message();
  EXPECT_EQ(resp->status, 200);
  EXPECT_EQ(resp->body.size(), net::kMaxResponseBody);
}

TEST(HttpTransportTest, AReaderGetsTheBodyInPiecesUpToTheCap) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  const std::string url = inst->BaseURL() + "/api/now/table/sys_hub_flow";
  // Builds a new transport for each call, because the cap is part of the settings given at
  // construction. The pieces are collected in got, and each piece brings the status with it, so a
  // reader knows it before the body is complete.
  auto send = [&](size_t cap, std::string& got, std::vector<long>& statuses) {
    net::HttpSettings settings;
    settings.maxBody = cap;
    net::HttpTransport http(settings);
    net::HttpRequest req;
    req.url = url;
    req.SetHeader("Authorization", sn::BasicAuthHeader("admin", "admin"));
    req.onBody = [&](long status, std::string_view piece) {
      statuses.push_back(status);
      got.append(piece);
      // True asks for the next piece.
      return true;
    };
    return http.Send(req);
  };
  std::string whole;
  std::vector<long> statuses;
  auto all = send(net::kMaxResponseBody, whole, statuses);
  ASSERT_TRUE(all.ok()) << all.error().message();
  EXPECT_FALSE(all->truncated);
  EXPECT_EQ(all->body, "");  // handed to the reader, not kept
  // The second send cuts at 100 bytes, so the whole body must be longer than that or nothing would
  // be truncated.
  ASSERT_GT(whole.size(), 100u);
  EXPECT_EQ(statuses.front(), 200);

  std::string cut;
  auto capped = send(100, cut, statuses);
  ASSERT_TRUE(capped.ok()) << capped.error().message();
  EXPECT_TRUE(capped->truncated);
  // Stopping at the cap is reported through truncated alone; it does not count as a failure to
  // read the body.
  EXPECT_FALSE(capped->bodyError);
  EXPECT_EQ(cut, whole.substr(0, 100));
}

TEST(HttpTransportTest, AppendStopsAtCap) {
  std::string body = "abc";
  // 3 bytes plus 2 fill the cap of 5 exactly, which still counts as success. The next call finds
  // no room, returns false and leaves the text alone.
  EXPECT_TRUE(net::AppendResponseBody(body, "de", 2, 5));
  EXPECT_FALSE(net::AppendResponseBody(body, "fg", 2, 5));
  EXPECT_EQ(body, "abcde");
}

TEST(HttpTransportTest, CancellationAbortsAHangingRequestPromptly) {
  fake::Config cfg;
  // The server holds this request without answering, so only the cancellation can end it in the
  // time allowed.
  cfg.hangTables.insert("sys_hub_flow");
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  auto ctx = util::Context::Background().WithCancel();
  std::chrono::steady_clock::time_point cancelledAt;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    cancelledAt = std::chrono::steady_clock::now();
    ctx.Cancel();
  });
  auto rows = sn::query<sn::SNFlow>(ctx, client, "sys_hub_flow", {});
  // Taken before the join, so that waiting for the thread is not counted. cancelledAt is written
  // by the other thread and may be read only after the join.
  const auto returnedAt = std::chrono::steady_clock::now();
  canceller.join();
  ASSERT_FALSE(rows.ok());
  EXPECT_TRUE(rows.error().Is(util::ErrorKind::Cancelled));
  EXPECT_EQ(rows.error().message(), "HTTP request: context canceled");
  // About 50 ms is expected; allow for a loaded machine and sanitizers.
  EXPECT_LT(returnedAt - cancelledAt, std::chrono::milliseconds(1000));
}

// Sets the credentials by hand, since tests that use the transport directly have no client to add
// them.
net::HttpRequest tableRequest(const std::string& baseURL, const std::string& table) {
  net::HttpRequest req;
  req.url = baseURL + "/api/now/table/" + table;
  req.SetHeader("Authorization", sn::BasicAuthHeader("admin", "admin"));
  return req;
}

TEST(HttpTransportTest, SpareConnectionsCarryTheNextRequestsWithTheSameAnswers) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  const std::vector<std::string> tables{"sys_hub_flow", "sys_hub_trigger_instance", "sys_hub_flow_variable"};
  // The answers of a transport without spares.
  std::vector<std::string> expected;
  {
    net::HttpTransport plain;
    for (const auto& t : tables) {
      auto resp = plain.Send(tableRequest(inst->BaseURL(), t));
      ASSERT_TRUE(resp.ok()) << resp.error().message();
      expected.push_back(resp->body);
    }
  }
  // Clears what the plain transport caused, so the counts at the end belong to the transport with
  // spares alone.
  inst->ResetCounters();
  net::HttpTransport http;
  http.OpenSpareConnections(2);
  // This first request goes out alone and gives the transport the host its two spares are to
  // connect to.
  auto first = http.Send(tableRequest(inst->BaseURL(), "sys_hub_flow"));
  ASSERT_TRUE(first.ok()) << first.error().message();
  // Every slot starts as an error and each thread writes only its own, so the threads need no lock
  // and a slot left unwritten would fail the check.
  std::vector<util::Result<net::HttpResponse>> answers(tables.size(), util::Error("not sent"));
  std::vector<std::thread> workers;
  for (size_t i = 0; i < tables.size(); ++i) {
    workers.emplace_back([&, i] { answers[i] = http.Send(tableRequest(inst->BaseURL(), tables[i])); });
  }
  for (auto& w : workers) w.join();
  for (size_t i = 0; i < tables.size(); ++i) {
    ASSERT_TRUE(answers[i].ok()) << answers[i].error().message();
    EXPECT_EQ(answers[i]->status, 200);
    EXPECT_EQ(answers[i]->body, expected[i]) << tables[i];
  }
  // Three requests at once need three connections, and the spares were they.
  EXPECT_EQ(inst->RequestCount(), 4u);
  // One connection from the first request and two spares make three. Fewer is fine too: a thread
  // that finishes early can leave its connection to the next.
  EXPECT_LE(inst->ConnectionCount(), 3u);
}

// Spare connections are opened ahead only where the platform does it (not on
// Windows); the listener with a full queue is built from POSIX sockets.
#ifndef _WIN32
TEST(HttpTransportTest, CancellationEndsTheWaitForASpareConnectionPromptly) {
  // A listener whose queue is full: further connections are never set up.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // The port stays 0 from the initialisation, so the system picks a free one; getsockname below
  // reads it back for the URL.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(listen(listener, 0), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  std::vector<int> fillers;
  for (int i = 0; i < 2; ++i) {
    // Non-blocking, because a connect that finds the queue full would otherwise hold up the test.
    // Nothing ever accepts these connections, so they keep their places until they are closed.
    fillers.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    connect(fillers.back(), reinterpret_cast<sockaddr*>(&addr), len);
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";

  net::HttpTransport http;
  http.OpenSpareConnections(1);
  // Sends one request and cancels it from a second thread after d. The thread uses req and
  // cancelledAt by reference, so it is joined before either goes out of scope and before
  // cancelledAt is read.
  auto cancelAfter = [&](std::chrono::milliseconds d) {
    net::HttpRequest req;
    req.url = url;
    req.ctx = util::Context::Background().WithCancel();
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
      std::this_thread::sleep_for(d);
      cancelledAt = std::chrono::steady_clock::now();
      req.ctx->Cancel();
    });
    auto resp = http.Send(req);
    const auto returnedAt = std::chrono::steady_clock::now();
    canceller.join();
    ASSERT_FALSE(resp.ok());
    EXPECT_TRUE(resp.error().Is(util::ErrorKind::Cancelled)) << resp.error().message();
    // About 50 ms is expected; allow for a loaded machine and sanitizers.
    EXPECT_LT(returnedAt - cancelledAt, std::chrono::milliseconds(1000));
  };
  cancelAfter(std::chrono::milliseconds(100));  // opens its own connection and the spare
  cancelAfter(std::chrono::milliseconds(200));  // waits for the spare
  for (int fd : fillers) close(fd);
  close(listener);
}
#endif

TEST(HttpTransportTest, AWriteCarriesItsBodyWhateverItsMethod) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  const std::string record = inst->BaseURL() + "/api/now/table/sys_hub_flow/" + testsupport::kFlow2;
  net::HttpTransport http;
  for (const char* method : {"PATCH", "PUT"}) {
    net::HttpRequest req;
    req.method = method;
    req.url = record;
    // The method is part of the body, as in {"description":"PATCH"}, so the record of the first
    // pass cannot satisfy the checks of the second.
    req.body = std::string(R"({"description":")") + method + "\"}";
    req.SetHeader("Authorization", sn::BasicAuthHeader("admin", "admin"));
    req.SetHeader("Content-Type", "application/json");
    auto resp = http.Send(req);
    ASSERT_TRUE(resp.ok()) << resp.error().message();
    EXPECT_EQ(resp->status, 200) << method << ": " << resp->body;
    // back() on an empty list is undefined, so the test stops here if the server saw no write.
    ASSERT_FALSE(inst->Writes().empty());
    EXPECT_EQ(inst->Writes().back().method, method);
    EXPECT_EQ(inst->Writes().back().body, req.body);
  }
}

TEST(HttpTransportTest, ABoundOnConnectionsHoldsRequestsBack) {
  fake::Config cfg;
  // The delay makes the eight requests overlap. Without it they might finish one after another,
  // and the peak would say nothing about the bound.
  cfg.latency = std::chrono::milliseconds(20);
  cfg.hangTables.insert("sys_hub_flow_snapshot");
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  net::HttpSettings settings;
  settings.maxConnections = 2;
  auto http = std::make_shared<net::HttpTransport>(settings);
  http->OpenSpareConnections(5);  // none under a bound
  auto client = sn::Client(inst->BaseURL(), std::make_shared<sn::BasicAuth>("admin", "admin"), http, {});
  std::vector<std::thread> threads;
  // Atomic because eight threads add to it.
  std::atomic<int> ok{0};
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back(
        [&] { ok += sn::query<sn::SNFlow>(util::Context::Background(), client, "sys_hub_flow", {}).ok() ? 1 : 0; });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok, 8);
  // Two at once is both the limit and what eight overlapping requests should reach, so a transport
  // that sent them one by one would fail as well.
  EXPECT_EQ(inst->PeakConcurrency(), 2);
  EXPECT_EQ(inst->ConnectionCount(), 2u);

  // A request waiting for room ends when its context does.
  auto ctx = util::Context::Background().WithCancel();
  std::vector<std::thread> hanging;
  // These two take both places and keep them, because their table hangs. They share the context,
  // so the one cancellation below ends them too and lets them be joined.
  for (int i = 0; i < 2; ++i) {
    hanging.emplace_back([&] { (void)sn::query<sn::SNFlowSnapshot>(ctx, client, "sys_hub_flow_snapshot", {}); });
  }
  // Wait until the server has both requests; otherwise the next query could get a place of its own
  // and not have to wait.
  while (inst->TableRequests("sys_hub_flow_snapshot").size() < 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ctx.Cancel();
  });
  auto waiting = sn::query<sn::SNFlow>(ctx, client, "sys_hub_flow", {});
  canceller.join();
  for (auto& t : hanging) t.join();
  ASSERT_FALSE(waiting.ok());
  EXPECT_TRUE(waiting.error().Is(util::ErrorKind::Cancelled)) << waiting.error().message();
  // Still the eight from the first part: the waiting query ended without reaching the server.
  EXPECT_EQ(inst->TableRequests("sys_hub_flow").size(), 8u);
}

TEST(HttpTransportTest, ConnectionFailureIsAnError) {
  net::HttpTransport http;
  net::HttpRequest req;
  // Nothing is expected to listen on port 1, so the connection is refused and the caller gets an
  // error with a text, not a response.
  req.url = "http://127.0.0.1:1/";
  auto resp = http.Send(req);
  ASSERT_FALSE(resp.ok());
  EXPECT_FALSE(resp.error().message().empty());
}

TEST(ClientTest, TrailingSlashesAreRemoved) {
  // Only slashes at the end go; those inside the URL and a path after the host stay.
  EXPECT_EQ(sn::NormalizeInstanceURL("https://x.service-now.com///"), "https://x.service-now.com");
  EXPECT_EQ(sn::NormalizeInstanceURL("https://x.service-now.com/path"), "https://x.service-now.com/path");
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  auto client = sn::NewClient(inst->BaseURL() + "//", "admin", "admin", testsupport::TestClientOptions());
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), client, "sys_hub_flow", {});
  ASSERT_TRUE(rows.ok()) << rows.error().message();
  // The base URL was given with two slashes at its end, yet the path the server saw begins with
  // one.
  EXPECT_EQ(inst->Requests().back().path, "/api/now/table/sys_hub_flow");
}

}  // namespace

namespace {

TEST(HttpTransportTest, ARedirectNeverLeavesTheInstancesOrigin) {
  // The second server answers on another host name of this machine.
  fake::Config otherCfg;
  otherCfg.host = "127.0.0.1";
  auto other = testsupport::StartSampleInstance(otherCfg);
  ASSERT_TRUE(other);
  // Names the same machine as localhost instead of 127.0.0.1. The target is a running server, so a
  // redirect that was followed would appear in its list of requests.
  const std::string elsewhere = "http://localhost:" + std::to_string(other->Port()) + "/api/now/table/sys_hub_flow";
  fake::Config cfg;
  cfg.redirects["sys_hub_flow"] = elsewhere;
  // Within the origin, a redirect is followed as before.
  cfg.redirects["sys_hub_flow_snapshot"] = "/api/now/table/sys_hub_flow_input";
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  auto rows = sn::query<sn::SNFlow>(util::Context::Background(), client, "sys_hub_flow", {});
  ASSERT_FALSE(rows.ok());
  EXPECT_NE(rows.error().message().find("redirects to " + elsewhere), std::string::npos) << rows.error().message();
  EXPECT_TRUE(other->Requests().empty()) << "the other origin is never reached";

  // The relative target stays on the same host and port, so it is followed, and the checks below
  // see the second request carry the credentials again.
  auto followed = sn::query<sn::SNFlow>(util::Context::Background(), client, "sys_hub_flow_snapshot", {});
  ASSERT_TRUE(followed.ok()) << followed.error().message();
  EXPECT_EQ(inst->Requests().back().path, "/api/now/table/sys_hub_flow_input");
  EXPECT_EQ(inst->Requests().back().authorization, sn::BasicAuthHeader("admin", "admin"));
}

}  // namespace

namespace {

TEST(HttpTransportTest, OnlyHttpAndHttpsAreSpokenOnRedirectsToo) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  // The ftp and dict targets point at a running server, so that its request count can show whether
  // anything was sent there.
  const std::string self = "127.0.0.1:" + std::to_string(inst->Port());
  fake::Config cfg;
  cfg.redirects["sys_hub_flow"] = "file:///etc/hostname";
  cfg.redirects["sys_hub_flow_snapshot"] = "ftp://" + self + "/";
  cfg.redirects["sys_hub_flow_input"] = "dict://" + self + "/";
  auto redirecting = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(redirecting);
  // The instance's client refuses them as it refuses any other origin.
  auto client = sn::NewClient(redirecting->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  // The client compares origins, so all three targets get the same refusal, which names the
  // target.
  for (const auto& [table, target] : cfg.redirects) {
    auto rows = sn::query<sn::SNFlow>(util::Context::Background(), client, table, {});
    ASSERT_FALSE(rows.ok()) << table;
    EXPECT_NE(rows.error().message().find("redirects to " + target), std::string::npos) << rows.error().message();
  }
  // A transport that follows redirects anywhere still speaks only http and https.
  net::HttpSettings anywhere;
  // With the origin check out of the way, what remains is the limit on schemes, applied to the
  // redirect target and not just to the first URL.
  anywhere.redirects = net::Redirects::Any;
  net::HttpTransport following(anywhere);
  for (const auto& [table, target] : cfg.redirects) {
    net::HttpRequest req;
    req.url = redirecting->BaseURL() + "/api/now/table/" + table;
    auto resp = following.Send(req);
    ASSERT_FALSE(resp.ok()) << table;
#ifdef _WIN32
    // The Windows libcurl is built for HTTP and HTTPS only and knows no other scheme.
    EXPECT_NE(resp.error().message().find(table == "sys_hub_flow" ? "bad/illegal format" : "Unsupported URL scheme"),
              std::string::npos)
        << resp.error().message();
#else
    EXPECT_NE(resp.error().message().find("not supported"), std::string::npos) << resp.error().message();
#endif
  }
  EXPECT_EQ(inst->RequestCount(), 0u);

  net::HttpTransport http;
  // The last URL has no scheme at all. It must be refused like the others, not completed to http,
  // although the host and port in it would answer.
  for (const std::string& url :
       std::vector<std::string>{"ftp://" + self + "/", "file:///etc/hostname", self + "/api/now/table/sys_hub_flow"}) {
    net::HttpRequest req;
    req.url = url;
    auto resp = http.Send(req);
    ASSERT_FALSE(resp.ok()) << url;
    EXPECT_EQ(resp.error().message(), "unsupported URL: only http:// and https:// are allowed");
  }
  // Not one of the refused URLs led to a request.
  EXPECT_EQ(inst->RequestCount(), 0u);
}

}  // namespace
