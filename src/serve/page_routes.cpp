/*
 * Registers one catch-all GET route that serves the web pages and their files. The handler classes
 * the path first, turns away app pages in public mode, and then takes the answer from the Vite dev
 * server or from the embedded assets. Page paths share one index document, while other paths are
 * looked up or forwarded by their own name. Since the pattern matches every path, Server::Impl
 * adds the API's routes before it.
 */
#include <optional>

#include "editor/web_host.h"
#include "serve/httplib_client.h"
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
  // The whole rest after the seven characters of "/flows/" must be a sys id; anything else is
  // treated as a file name.
  if (util::StartsWith(path, "/flows/") && util::IsSysID(path.substr(7))) return PageKind::AppOnly;
  return PageKind::NotAPage;
}

void notFound(editor::Response& res) { editor::AnswerText(res, 404, "Not found\n"); }

bool unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '@' || c == '+' || c == ',' || c == '=' || c == ':';
}

// The target forwarded to the dev server: the path decoded, refused when any
// segment is "." or ".." or an encoded "/" or "\\" hides one, written back
// in one plain form, and the query as sent. Nothing when refused.
std::optional<std::string> devTarget(const editor::Request& req) {
  const size_t q = req.target.find('?');
  const std::string_view rawPath = std::string_view(req.target).substr(0, q);
  // Looked for in the raw path because decoding hides the difference: "/a%2Fb" would arrive in
  // req.path as "/a/b" and be split into two segments.
  for (const char* hidden : {"%2f", "%2F", "%5c", "%5C", "\\"}) {
    if (rawPath.find(hidden) != std::string_view::npos) return std::nullopt;
  }
  const std::string& path = req.path;
  if (path.empty() || path[0] != '/') return std::nullopt;
  std::string out;
  size_t start = 1;
  // The bound is inclusive so that a trailing slash survives: for "/a/" the second round starts at
  // 3, the size, finds an empty segment and writes the last "/".
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = std::string_view(path).substr(start, end - start);
    if (segment == "." || segment == "..") return std::nullopt;
    out.push_back('/');
    for (const unsigned char c : segment) {
      // These bytes can appear only once the path is decoded, so they are refused here.
      if (c == '\\' || c < 0x20 || c == 0x7f) return std::nullopt;
      // A decoded "%" is not in the plain set and goes out as "%25", so text that still looks
      // encoded is not decoded one step further by the dev server. A space, 0x20, becomes "%20".
      if (unreserved(c)) {
        out.push_back(static_cast<char>(c));
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        out += {'%', kHex[c >> 4], kHex[c & 15]};
      }
    }
    start = end + 1;
  }
  if (q != std::string::npos) out += req.target.substr(q);
  return out;
}

// --dev: the file comes from the Vite dev server, as it answers.
void fromDevServer(const ServerState& state, const std::string& target, editor::Response& res) {
  httplib::Client vite(state.settings.devServer);
  vite.set_connection_timeout(std::chrono::seconds(2));
  vite.set_read_timeout(std::chrono::seconds(30));
  auto got = vite.Get(target);
  // False only when no response came at all; an error status from Vite is a response and is passed
  // on below.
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

void AddPageRoutes(editor::Routes& http, ServerState& state) {
  http.Get(R"(/.*)", [&state](const editor::Request& req, editor::Response& res) {
    const PageKind kind = pageKind(req.path);
    if (kind == PageKind::AppOnly && state.settings.mode == Mode::Public) return notFound(res);
    const bool page = kind != PageKind::NotAPage;
    if (state.settings.pages == PageSource::DevServer) {
      // The dev server is asked for its root, as it has no file at a path such as "/flows".
      if (page) return fromDevServer(state, "/", res);
      const auto target = devTarget(req);
      if (!target) return editor::AnswerText(res, 400, "This path is not forwarded to the dev server\n");
      return fromDevServer(state, *target, res);
    }
    const editor::Asset* a = editor::FindAsset(state.settings.assets, page ? "/index.html" : req.path);
    if (a == nullptr) return notFound(res);
    res.set_content(std::string(a->body), std::string(a->contentType));
  });
}

}  // namespace serve
