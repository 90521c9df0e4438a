#pragma once

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "editor/http_message.h"

namespace editor {

// The routes of one server: a method and a pattern (a regular expression the
// whole decoded path must match, its groups the request's `matches`) for each
// handler, tried in the order they were added. HEAD takes the GET routes.
class Routes {
 public:
  using Handler = std::function<void(const Request&, Response&)>;

  void Get(const std::string& pattern, Handler h) { add("GET", pattern, std::move(h)); }
  void Post(const std::string& pattern, Handler h) { add("POST", pattern, std::move(h)); }
  void Put(const std::string& pattern, Handler h) { add("PUT", pattern, std::move(h)); }
  void Patch(const std::string& pattern, Handler h) { add("PATCH", pattern, std::move(h)); }
  void Delete(const std::string& pattern, Handler h) { add("DELETE", pattern, std::move(h)); }

  // Runs the first route that matches the request; false when none does.
  bool Dispatch(Request& req, Response& res) const;

 private:
  struct Route {
    std::string method;
    std::regex pattern;
    Handler handler;
  };
  void add(std::string method, const std::string& pattern, Handler h);
  std::vector<Route> routes_;
};

}  // namespace editor
