// The web host over Boost.Beast: one thread runs every connection's reads and
// writes as events, with a deadline for each stage (the whole head, the body
// at a rate, idle keep-alive, the answer), and a pool of workers runs the
// routes of requests that have arrived whole. A client that sends slowly or
// not at all holds a connection, never a worker, and connections are bounded
// in number, per address and in the memory their requests hold.
#include "editor/web_host.h"

#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace editor {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Steady = std::chrono::steady_clock;

void SecureHeaders(Response& res, std::string_view policy) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("X-Frame-Options", "DENY");
  // Nothing of an address leaves for another site; the pages' own requests
  // keep their Origin (which "no-referrer" turns into "null" for a POST in
  // some browsers), and the same-origin check needs it.
  res.set_header("Referrer-Policy", "same-origin");
  res.set_header("Content-Security-Policy", std::string(policy));
  res.set_header("Cache-Control", "no-store");
}

void AnswerText(Response& res, int status, const std::string& text) {
  res.status = status;
  res.set_content(text, "text/plain; charset=utf-8");
}

const Asset* FindAsset(std::span<const Asset> assets, std::string_view path) {
  const std::string_view want = path == "/" ? std::string_view("/index.html") : path;
  for (const auto& a : assets) {
    if (a.path == want) return &a;
  }
  return nullptr;
}

namespace {

// The largest request head read: the request line and every header.
constexpr size_t kMaxHead = 32 * 1024;
// How long a request refused before its body was read is read on and dropped,
// so that the client sees the answer rather than a reset connection.
constexpr std::chrono::seconds kLinger{2};
// When a refused client may try again.
constexpr int kRetryAfterSeconds = 2;

bool isParseError(const beast::error_code& ec) {
  return ec.category() == http::make_error_code(http::error::bad_target).category();
}

}  // namespace

struct WebHost::Impl : std::enable_shared_from_this<WebHost::Impl> {
  struct Connection;

  ListenAddress address;
  ServeLimits limits;
  std::string policy{kPagePolicy};
  Gate gate;
  ClientOf clientOf = [](std::string_view peer, std::string_view) { return std::string(peer); };
  Routes routes;
  MemoryBudget budget;
  int port = 0;

  // The connections open, guarded by `mu`: by address, and those idle
  // between requests with the time they became idle.
  std::mutex mu;
  std::map<std::string, size_t> byAddress;
  size_t open = 0;
  std::map<Connection*, std::weak_ptr<Connection>> all;
  std::map<Connection*, Steady::time_point> idleSince;

  asio::io_context io{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
  std::optional<tcp::acceptor> acceptor;
  std::optional<asio::thread_pool> workers;
  std::thread loop;
  bool running = false;

  Impl(ListenAddress a, ServeLimits l) : address(std::move(a)), limits(l), budget(l.memory) {}

  // Everything a request meets once it has arrived: the headers of every
  // answer, the Host check, the gate, the routes, and a text for an error
  // answer that has none.
  void answer(Request& req, Response& res) {
    SecureHeaders(res, policy);
    try {
      if (!HostAllowed(req.get_header_value("Host"), address, port)) {
        AnswerText(res, 421, "This server answers only requests for " + HostPort(address.host, port) + "\n");
      } else if (!(gate && gate(req, res)) && !routes.Dispatch(req, res)) {
        res.status = 404;
      }
    } catch (const std::exception&) {
      res = Response();
      SecureHeaders(res, policy);
      res.status = 500;
    }
    if (res.status >= 400 && res.body.empty()) {
      res.set_content("HTTP " + std::to_string(res.status) + "\n", "text/plain; charset=utf-8");
    }
  }

  // Whether a new connection from `peer` is served; at the cap of
  // connections, the one idle longest is closed to make room.
  bool admit(const std::string& peer, std::shared_ptr<Connection>& makeRoom) {
    std::lock_guard<std::mutex> lock(mu);
    if (limits.perAddress != 0) {
      auto it = byAddress.find(peer);
      if (it != byAddress.end() && it->second >= limits.perAddress) return false;
    }
    if (open >= limits.maxConnections) {
      auto idlest = std::min_element(idleSince.begin(), idleSince.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
      if (idlest == idleSince.end()) return false;
      makeRoom = all[idlest->first].lock();
      idleSince.erase(idlest);
      if (!makeRoom) return false;
    }
    ++byAddress[peer];
    ++open;
    return true;
  }

  void track(Connection* c, std::weak_ptr<Connection> w) {
    std::lock_guard<std::mutex> lock(mu);
    all[c] = std::move(w);
  }

  void setIdle(Connection* c, bool idle) {
    std::lock_guard<std::mutex> lock(mu);
    if (idle) {
      idleSince[c] = Steady::now();
    } else {
      idleSince.erase(c);
    }
  }

  void forget(Connection* c, const std::string& peer) {
    std::lock_guard<std::mutex> lock(mu);
    --open;
    auto it = byAddress.find(peer);
    if (it != byAddress.end() && --it->second == 0) byAddress.erase(it);
    all.erase(c);
    idleSince.erase(c);
  }

  void accept();
  void closeAll(bool evenWorking);
};

// One client connection. Its reads, writes and deadlines run on the event
// loop's thread; only the route runs on a worker.
struct WebHost::Impl::Connection : std::enable_shared_from_this<Connection> {
  Connection(std::shared_ptr<Impl> h, tcp::socket socket, std::string p)
      : host(std::move(h)), stream(std::move(socket)), peer(std::move(p)) {}
  ~Connection() { host->forget(this, peer); }

  std::shared_ptr<Impl> host;
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  std::string peer;
  Steady::time_point headStart, bodyStart;
  MemoryBudget::Share share;
  bool working = false;  // a worker has its request
  bool keepAlive = false;
  unsigned version = 11;

  const ServeLimits& limits() const { return host->limits; }

  void start() {
    host->track(this, weak_from_this());
    beast::error_code ec;
    stream.socket().set_option(tcp::no_delay(true), ec);
    headStart = Steady::now();
    readHead();
  }

  void close() {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream.close();
  }

  void readHead() {
    parser.emplace();
    parser->header_limit(kMaxHead);
    parser->body_limit(limits().maxBody);
    stream.expires_at(headStart + limits().headDeadline);
    http::async_read_header(stream, buffer, *parser,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHead(ec); });
  }

  std::string tooLarge() const {
    return "Request body larger than " + std::to_string(limits().maxBody >> 20) + " MiB\n";
  }

  void onHead(beast::error_code ec) {
    if (ec == http::error::body_limit) return refuse(413, tooLarge(), false);
    if (ec == http::error::header_limit) {
      return refuse(431, "Request head larger than " + std::to_string(kMaxHead >> 10) + " KiB\n", false);
    }
    if (ec && isParseError(ec)) return refuse(400, "Malformed request\n", false);
    if (ec) return close();  // gone, or the head did not arrive in time
    const auto& head = parser->get();
    size_t bodyBytes = 0;
    if (auto length = parser->content_length()) {
      bodyBytes = static_cast<size_t>(*length);
    } else if (parser->chunked()) {
      bodyBytes = limits().maxBody;
    }
    if (bodyBytes > 0) {
      const auto forwarded = head["X-Forwarded-For"];
      const std::string client = host->clientOf(peer, std::string_view(forwarded.data(), forwarded.size()));
      switch (host->budget.Take(client, bodyBytes, share)) {
        case MemoryBudget::Verdict::Granted: break;
        case MemoryBudget::Verdict::ServerBusy:
          return refuse(503, "The server has too much work in hand; try again shortly\n", true);
        case MemoryBudget::Verdict::ClientBusy:
          return refuse(429, "Too many large requests at once from this client; try again when one is answered\n",
                        true);
      }
    }
    bodyStart = Steady::now();
    if (bodyBytes > 0 && beast::iequals(head[http::field::expect], "100-continue")) {
      static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      stream.expires_after(limits().writeTimeout);
      return asio::async_write(stream, asio::buffer(kContinue),
                               [self = shared_from_this()](beast::error_code wec, size_t) {
                                 if (wec) return self->close();
                                 self->bodyStart = Steady::now();
                                 self->readBody();
                               });
    }
    readBody();
  }

  // The body, read at the minimum rate: after the grace, the client must have
  // sent at least the rate's worth of bytes for the time gone.
  void readBody() {
    if (parser->is_done()) return dispatch();
    const size_t got = parser->get().body().size();
    const auto rate = std::max<size_t>(limits().minBodyRate, 1);
    stream.expires_at(bodyStart + limits().bodyGrace + std::chrono::milliseconds((got + 1) * 1000 / rate));
    http::async_read_some(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec == http::error::body_limit) return self->refuse(413, self->tooLarge(), false);
      if (ec) return self->close();
      self->readBody();
    });
  }

  void dispatch() {
    http::request<http::string_body> msg = parser->release();
    parser.reset();
    keepAlive = msg.keep_alive();
    version = msg.version();
    auto req = std::make_shared<Request>();
    req->method = std::string(msg.method_string());
    req->target = std::string(msg.target());
    const size_t query = req->target.find('?');
    req->path = PercentDecode(std::string_view(req->target).substr(0, query), false);
    if (query != std::string::npos) req->params = ParseQuery(std::string_view(req->target).substr(query + 1));
    for (const auto& f : msg) req->headers.emplace_back(std::string(f.name_string()), std::string(f.value()));
    req->body = std::move(msg.body());
    req->remote_addr = peer;
    working = true;
    asio::post(*host->workers, [self = shared_from_this(), req]() mutable {
      auto res = std::make_shared<Response>();
      self->host->answer(*req, *res);
      const bool head = req->method == "HEAD";
      req.reset();  // the body goes before the answer waits for the loop
      asio::post(self->stream.get_executor(), [self, res, head] { self->write(std::move(*res), head, false); });
    });
  }

  std::shared_ptr<http::response<http::string_body>> toMessage(Response res, bool head, bool close) const {
    auto out = std::make_shared<http::response<http::string_body>>(static_cast<http::status>(res.status), version);
    for (auto& [name, value] : res.headers) out->insert(name, value);
    const size_t size = res.body.size();
    out->body() = std::move(res.body);
    out->prepare_payload();
    if (head) {
      out->body().clear();
      out->content_length(size);
    }
    out->keep_alive(keepAlive && !close);
    return out;
  }

  void write(Response res, bool head, bool lingerAfter) {
    working = false;
    auto out = toMessage(std::move(res), head, lingerAfter);
    stream.expires_after(limits().writeTimeout);
    http::async_write(stream, *out,
                      [self = shared_from_this(), out, lingerAfter](beast::error_code ec, size_t) mutable {
                        const bool again = !ec && out->keep_alive();
                        out.reset();
                        self->share.Release();
                        if (ec) return self->close();
                        if (lingerAfter) return self->linger();
                        if (!again) return self->close();
                        self->waitForNext();
                      });
  }

  // Answers at once, before the body (if any) is read, and closes.
  void refuse(int status, std::string text, bool retryLater) {
    share.Release();
    parser.reset();
    Response res;
    SecureHeaders(res, host->policy);
    AnswerText(res, status, text);
    if (retryLater) res.set_header("Retry-After", std::to_string(kRetryAfterSeconds));
    write(std::move(res), false, true);
  }

  // Reads what the client still sends, for a short while, and closes.
  void linger() {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream.expires_after(kLinger);
    drain();
  }

  void drain() {
    buffer.clear();
    stream.async_read_some(buffer.prepare(16 * 1024), [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->close();
      self->drain();
    });
  }

  // Waits, up to the keep-alive time, for the next request's first bytes.
  void waitForNext() {
    if (buffer.size() > 0) {
      headStart = Steady::now();
      return readHead();
    }
    host->setIdle(this, true);
    stream.expires_after(limits().keepAlive);
    stream.async_read_some(buffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
      self->host->setIdle(self.get(), false);
      if (ec) return self->close();
      self->buffer.commit(n);
      self->headStart = Steady::now();
      self->readHead();
    });
  }
};

void WebHost::Impl::accept() {
  acceptor->async_accept([self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
    if (!self->acceptor->is_open()) return;
    if (!ec) {
      beast::error_code peerError;
      const std::string peer = socket.remote_endpoint(peerError).address().to_string();
      std::shared_ptr<Connection> makeRoom;
      if (!peerError && self->admit(peer, makeRoom)) {
        if (makeRoom) makeRoom->close();
        std::make_shared<Connection>(self, std::move(socket), peer)->start();
      } else {
        socket.close(peerError);
      }
    }
    self->accept();
  });
}

void WebHost::Impl::closeAll(bool evenWorking) {
  std::vector<std::shared_ptr<Connection>> live;
  {
    std::lock_guard<std::mutex> lock(mu);
    for (auto& [c, w] : all) {
      if (auto s = w.lock()) live.push_back(std::move(s));
    }
  }
  for (auto& c : live) {
    if (evenWorking || !c->working) c->close();
  }
}

WebHost::WebHost(ListenAddress address, ServeLimits limits)
    : impl_(std::make_shared<Impl>(std::move(address), limits)) {}

WebHost::~WebHost() { Stop(); }

Routes& WebHost::Http() { return impl_->routes; }
void WebHost::SetGate(Gate gate) { impl_->gate = std::move(gate); }
void WebHost::SetPolicy(std::string policy) { impl_->policy = std::move(policy); }
void WebHost::SetClientOf(ClientOf clientOf) { impl_->clientOf = std::move(clientOf); }

util::Status WebHost::Start() {
  Impl& s = *impl_;
  const std::string& host = s.address.host;
  const auto cannotListen = [&] {
    return util::Error("cannot listen on " + HostPort(host, s.address.port) +
                       " (in use, or not an address of this machine)");
  };
  beast::error_code ec;
  tcp::resolver resolver(s.io);
  const auto found = resolver.resolve(host, std::to_string(s.address.port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) return cannotListen();
  const tcp::endpoint at = found.begin()->endpoint();
  tcp::acceptor& a = s.acceptor.emplace(s.io);
  a.open(at.protocol(), ec);
  if (ec) return cannotListen();
#ifdef _WIN32
  // Another program must not share a port that is in use.
  a.set_option(asio::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>(true), ec);
#else
  a.set_option(tcp::acceptor::reuse_address(true), ec);
#endif
  a.bind(at, ec);
  if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    s.acceptor.reset();
    return cannotListen();
  }
  s.port = a.local_endpoint().port();
  s.workers.emplace(std::max<size_t>(s.limits.workers, 1));
  s.keepRunning.emplace(s.io.get_executor());
  s.accept();
  s.running = true;
  s.loop = std::thread([&s] { s.io.run(); });
  return {};
}

int WebHost::Port() const { return impl_->port; }
const ListenAddress& WebHost::Address() const { return impl_->address; }

std::string WebHost::URL() const {
  const std::string& host = impl_->address.host;
  // A server on every interface is reached on this machine through loopback.
  const std::string shown = host == "0.0.0.0" ? "127.0.0.1" : host == "::" ? "::1" : host;
  return "http://" + HostPort(shown, impl_->port) + "/";
}

void WebHost::Stop() {
  Impl& s = *impl_;
  if (!s.running) return;
  s.running = false;
  // No new connection, and none waiting for a request; the requests in
  // progress finish, then everything closes.
  asio::post(s.io, [&s] {
    beast::error_code ec;
    s.acceptor->close(ec);
    s.closeAll(false);
  });
  s.workers->join();
  asio::post(s.io, [&s] { s.closeAll(true); });
  s.keepRunning.reset();
  s.loop.join();
}

size_t WebHost::MemoryInUse() const { return impl_->budget.InUse(); }

}  // namespace editor
