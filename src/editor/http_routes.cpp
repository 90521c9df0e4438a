/*
 * Keeps a server's routes in a list and runs the first one whose method and pattern fit, after
 * copying the matched groups into the request.
 */
#include "editor/http_routes.h"

namespace editor {

void Routes::add(std::string method, const std::string& pattern, Handler h) {
  routes_.push_back({std::move(method), std::regex(pattern), std::move(h)});
}

bool Routes::Dispatch(Request& req, Response& res) const {
  // Only the lookup uses GET; the handler still sees HEAD in the request.
  const std::string& method = req.method == "HEAD" ? std::string("GET") : req.method;
  for (const auto& r : routes_) {
    if (r.method != method) continue;
    std::smatch m;
    if (!std::regex_match(req.path, m, r.pattern)) continue;
    req.matches.assign(m.begin(), m.end());
    r.handler(req, res);
    return true;
  }
  return false;
}

}  // namespace editor
