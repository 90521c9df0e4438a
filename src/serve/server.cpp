#include "serve/server.h"

#include "editor/web_host.h"
#include "serve/request_checks.h"
#include "serve/routes.h"

namespace serve {

namespace {

// In --dev the page's scripts come from this server, but Vite's hot reload
// talks to the dev server itself over a WebSocket.
std::string devPolicy(const std::string& devServer) {
  std::string ws = devServer;
  if (ws.rfind("http://", 0) == 0) ws = "ws://" + ws.substr(7);
  return std::string(editor::kPagePolicy) + "; connect-src 'self' " + ws;
}

editor::ServeLimits limitsOf(const Settings& s) {
  editor::ServeLimits limits = s.limits;
  limits.workers = s.workers;
  // Behind a proxy every connection comes from the proxy's address: the proxy
  // bounds its clients' connections, the total bounds the server's.
  if (s.trustProxy) limits.perAddress = 0;
  return limits;
}

}  // namespace

bool InstanceAllowed(const Settings& s, const std::string& instance) {
  // Behind a proxy, others reach even a loopback server.
  if (s.allowList.Empty()) return s.address.loopback && !s.trustProxy;
  return s.allowList.Allows(instance);
}

struct Server::Impl {
  ServerState state;
  editor::WebHost host;

  explicit Impl(Settings settings)
      : state(std::move(settings)), host(state.settings.address, limitsOf(state.settings)) {
    if (state.settings.pages == PageSource::DevServer) host.SetPolicy(devPolicy(state.settings.devServer));
    const bool trustProxy = state.settings.trustProxy;
    host.SetClientOf([trustProxy](std::string_view peer, std::string_view forwardedFor) {
      return ClientKey(peer, forwardedFor, trustProxy);
    });
    host.SetGate(
        [this](const editor::Request& req, editor::Response& res) { return RefuseCrossOrigin(state, req, res); });
    AddApiRoutes(host.Http(), state);
    AddPageRoutes(host.Http(), state);
  }
};

Server::Server(Settings settings) : impl_(std::make_unique<Impl>(std::move(settings))) {}

Server::~Server() { Stop(); }

util::Status Server::Start() { return impl_->host.Start(); }
int Server::Port() const { return impl_->host.Port(); }
std::string Server::URL() const { return impl_->host.URL(); }

void Server::Stop() {
  impl_->state.root.Cancel();
  impl_->host.Stop();
}

}  // namespace serve
