#include "editor/web_host.h"

#include <atomic>
#include <thread>

namespace editor {

void SecureHeaders(httplib::Response& res, std::string_view policy) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("X-Frame-Options", "DENY");
  // Nothing of an address leaves for another site; the pages' own requests
  // keep their Origin (which "no-referrer" turns into "null" for a POST in
  // some browsers), and the same-origin check needs it.
  res.set_header("Referrer-Policy", "same-origin");
  res.set_header("Content-Security-Policy", std::string(policy));
  res.set_header("Cache-Control", "no-store");
}

void AnswerText(httplib::Response& res, int status, const std::string& text) {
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

struct WebHost::Impl {
  ListenAddress address;
  ServeLimits limits;
  std::string policy{kPagePolicy};
  Gate gate;
  httplib::Server http;
  std::thread loop;
  std::atomic<bool> ended{false};
  int port = 0;

  void setUp() {
    // The library's default lets a second server share a port that is in use
    // (SO_REUSEPORT), and requests would go to either; a busy port must be
    // refused instead.
    http.set_socket_options([](socket_t sock) {
      int yes = 1;
#ifdef _WIN32
      setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof yes);
#else
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    });
    const size_t workers = limits.workers;
    http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    http.set_payload_max_length(limits.maxBody);
    http.set_read_timeout(limits.readTimeout);
    http.set_write_timeout(limits.writeTimeout);
    http.set_keep_alive_timeout(limits.keepAlive.count());
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      SecureHeaders(res, policy);
      if (!HostAllowed(req.get_header_value("Host"), address, port)) {
        AnswerText(res, 421, "This server answers only requests for " + HostPort(address.host, port) + "\n");
        return httplib::Server::HandlerResponse::Handled;
      }
      if (gate && gate(req, res)) return httplib::Server::HandlerResponse::Handled;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    const size_t maxBody = limits.maxBody;
    http.set_error_handler([this, maxBody](const httplib::Request&, httplib::Response& res) {
      if (!res.has_header("X-Content-Type-Options")) SecureHeaders(res, policy);
      if (res.body.empty()) {
        res.set_content(res.status == 413 ? "Request body larger than " + std::to_string(maxBody >> 20) + " MiB\n"
                                          : "HTTP " + std::to_string(res.status) + "\n",
                        "text/plain; charset=utf-8");
      }
    });
  }
};

WebHost::WebHost(ListenAddress address, ServeLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->address = std::move(address);
  impl_->limits = limits;
  impl_->setUp();
}

WebHost::~WebHost() { Stop(); }

httplib::Server& WebHost::Http() { return impl_->http; }
void WebHost::SetGate(Gate gate) { impl_->gate = std::move(gate); }
void WebHost::SetPolicy(std::string policy) { impl_->policy = std::move(policy); }

util::Status WebHost::Start() {
  Impl& s = *impl_;
  const std::string& host = s.address.host;
  if (s.address.port == 0) {
    s.port = s.http.bind_to_any_port(host);
    if (s.port < 0) s.port = 0;
  } else if (s.http.bind_to_port(host, s.address.port)) {
    s.port = s.address.port;
  }
  if (s.port == 0) {
    return util::Error("cannot listen on " + HostPort(host, s.address.port) +
                       " (in use, or not an address of this machine)");
  }
  s.loop = std::thread([&s] {
    s.http.listen_after_bind();
    s.ended = true;
  });
  // Stop() can end the loop only once it runs.
  while (!s.http.is_running() && !s.ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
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
  if (!impl_->loop.joinable()) return;
  impl_->http.stop();
  impl_->loop.join();
}

}  // namespace editor
