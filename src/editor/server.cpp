/*
 * Serves the editor page, document checks and starter templates as routes on a WebHost, which does
 * the listening and runs the handlers on its workers. The constructor adds the routes, so they are
 * in place before Start can be called; the remaining methods pass straight to the host.
 */
#include "editor/server.h"

#include "editor/check.h"
#include "editor/web_host.h"
#include "schema/template.h"

namespace editor {

struct Server::Impl {
  // A view, not a copy: the caller's asset array must outlive the server.
  std::span<const Asset> assets;
  WebHost host;

  Impl(ListenAddress address, std::span<const Asset> files, ServeLimits limits)
      : assets(files), host(std::move(address), limits) {}

  void routes() {
    editor::Routes& http = host.Http();
    http.Post("/api/check", [](const editor::Request& req, editor::Response& res) {
      res.set_content(CheckDocument(req.body), "application/json");
    });
    http.Get("/api/template", [](const editor::Request& req, editor::Response& res) {
      const std::string type = req.get_param_value("type");
      if (type != "flow" && type != "subflow") {
        AnswerText(res, 400, "type must be 'flow' or 'subflow'\n");
        return;
      }
      // The default is used only when the request has no name parameter.
      const std::string name = req.has_param("name") ? req.get_param_value("name") : "My Flow";
      res.set_content(schema::GenerateTemplate(type, name), "text/yaml; charset=utf-8");
    });
    // The pattern also matches the /api/ paths, so this route stands after theirs.
    http.Get(R"(/.*)", [this](const editor::Request& req, editor::Response& res) {
      const Asset* a = FindAsset(assets, req.path);
      if (a == nullptr) {
        AnswerText(res, 404, "Not found\n");
        return;
      }
      res.set_content(std::string(a->body), std::string(a->contentType));
    });
  }
};

Server::Server(ListenAddress address, std::span<const Asset> assets, ServeLimits limits)
    : impl_(std::make_unique<Impl>(std::move(address), assets, limits)) {
  impl_->routes();
}

// Stopping first joins the workers, whose handlers may still be using Impl, before it is
// destroyed.
Server::~Server() { Stop(); }

util::Status Server::Start() { return impl_->host.Start(); }
int Server::Port() const { return impl_->host.Port(); }
std::string Server::URL() const { return impl_->host.URL(); }
void Server::Stop() { impl_->host.Stop(); }

}  // namespace editor
