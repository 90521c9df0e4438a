#include "editor/web_host.h"
#include "serve/routes.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace serve {

namespace {

enum class PageKind { NotAPage, Public, AppOnly };

// The paths the single-page app draws; each is answered with /index.html.
PageKind pageKind(std::string_view path) {
  for (std::string_view p : {"/", "/reference", "/playground", "/templates"}) {
    if (path == p) return PageKind::Public;
  }
  for (std::string_view p : {"/signin", "/flows", "/editor", "/plan"}) {
    if (path == p) return PageKind::AppOnly;
  }
  if (util::StartsWith(path, "/flows/") && util::IsSysID(path.substr(7))) return PageKind::AppOnly;
  return PageKind::NotAPage;
}

void notFound(httplib::Response& res) { editor::AnswerText(res, 404, "Not found\n"); }

// --dev: the file comes from the Vite dev server, as it answers.
void fromDevServer(const ServerState& state, const std::string& target, httplib::Response& res) {
  httplib::Client vite(state.settings.devServer);
  vite.set_connection_timeout(std::chrono::seconds(2));
  vite.set_read_timeout(std::chrono::seconds(30));
  auto got = vite.Get(target);
  if (!got) {
    editor::AnswerText(res, 502,
                       "The Vite dev server at " + state.settings.devServer +
                           " does not answer; start it with `npm run dev` in web/\n");
    return;
  }
  res.status = got->status;
  res.set_content(got->body, got->get_header_value("Content-Type"));
}

}  // namespace

void AddPageRoutes(httplib::Server& http, ServerState& state) {
  http.Get(R"(/.*)", [&state](const httplib::Request& req, httplib::Response& res) {
    const PageKind kind = pageKind(req.path);
    if (kind == PageKind::AppOnly && state.settings.mode == Mode::Public) return notFound(res);
    const bool page = kind != PageKind::NotAPage;
    if (state.settings.pages == PageSource::DevServer) {
      return fromDevServer(state, page ? std::string("/") : req.target, res);
    }
    const editor::Asset* a = editor::FindAsset(state.settings.assets, page ? "/index.html" : req.path);
    if (a == nullptr) return notFound(res);
    res.set_content(std::string(a->body), std::string(a->contentType));
  });
}

}  // namespace serve
