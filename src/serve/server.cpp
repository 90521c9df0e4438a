#include "serve/server.h"

#include "editor/web_host.h"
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
      : state(std::move(settings)),
        host(state.settings.address, editor::ServeLimits{.workers = state.settings.workers}) {
    if (state.settings.pages == PageSource::DevServer) host.SetPolicy(devPolicy(state.settings.devServer));
    host.SetGate(
        [this](const httplib::Request& req, httplib::Response& res) { return RefuseCrossOrigin(state, req, res); });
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
