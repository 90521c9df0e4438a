#include "editor/server.h"

#ifdef TAVRINE_HTTPLIB_OWN_COPY
// The server compiled in from the single-file library, under a namespace of
// its own: the tests and tools link Debian's build of the same library, whose
// classes are laid out for TLS.
#define httplib tavrine_httplib
#endif
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "editor/check.h"
#include "schema/template.h"

namespace editor {

namespace {

// Headers every answer carries: nothing is sniffed, framed or loaded from elsewhere.
void secure(httplib::Response& res) {
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_header("Referrer-Policy", "no-referrer");
  res.set_header("Content-Security-Policy",
                 "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
                 "frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
  res.set_header("Cache-Control", "no-store");
}

}  // namespace

struct Server::Impl {
  ListenAddress address;
  std::span<const Asset> assets;
  httplib::Server http;
  std::thread loop;
  std::atomic<bool> ended{false};
  int port = 0;

  const Asset* find(const std::string& path) const {
    const std::string want = path == "/" ? "/index.html" : path;
    for (const auto& a : assets) {
      if (a.path == want) return &a;
    }
    return nullptr;
  }

  void routes() {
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
    http.set_payload_max_length(kMaxRequestBody);
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
      secure(res);
      if (!HostAllowed(req.get_header_value("Host"), address, port)) {
        res.status = 421;
        res.set_content("This server answers only requests for " + HostPort(address.host, port) + "\n",
                        "text/plain; charset=utf-8");
        return httplib::Server::HandlerResponse::Handled;
      }
      return httplib::Server::HandlerResponse::Unhandled;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
      if (!res.has_header("X-Content-Type-Options")) secure(res);
      if (res.body.empty()) {
        res.set_content(res.status == 413
                            ? "Request body larger than " + std::to_string(kMaxRequestBody >> 20) + " MiB\n"
                            : "HTTP " + std::to_string(res.status) + "\n",
                        "text/plain; charset=utf-8");
      }
    });
    http.Post("/api/check", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(CheckDocument(req.body), "application/json");
    });
    http.Get("/api/template", [](const httplib::Request& req, httplib::Response& res) {
      const std::string type = req.get_param_value("type");
      if (type != "flow" && type != "subflow") {
        res.status = 400;
        res.set_content("type must be 'flow' or 'subflow'\n", "text/plain; charset=utf-8");
        return;
      }
      const std::string name = req.has_param("name") ? req.get_param_value("name") : "My Flow";
      res.set_content(schema::GenerateTemplate(type, name), "text/yaml; charset=utf-8");
    });
    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      const Asset* a = find(req.path);
      if (a == nullptr) {
        res.status = 404;
        res.set_content("Not found\n", "text/plain; charset=utf-8");
        return;
      }
      res.set_content(std::string(a->body), std::string(a->contentType));
    });
  }
};

Server::Server(ListenAddress address, std::span<const Asset> assets) : impl_(std::make_unique<Impl>()) {
  impl_->address = std::move(address);
  impl_->assets = assets;
  impl_->routes();
}

Server::~Server() { Stop(); }

util::Status Server::Start() {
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

int Server::Port() const { return impl_->port; }

std::string Server::URL() const {
  const std::string& host = impl_->address.host;
  // A server on every interface is reached on this machine through loopback.
  const std::string shown = host == "0.0.0.0" ? "127.0.0.1" : host == "::" ? "::1" : host;
  return "http://" + HostPort(shown, impl_->port) + "/";
}

void Server::Stop() {
  if (!impl_->loop.joinable()) return;
  impl_->http.stop();
  impl_->loop.join();
}

}  // namespace editor
