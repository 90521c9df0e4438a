#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A request and its answer as the page servers' routes see them. The member
// names are those the routes were first written against, so a route reads the
// same whichever server library carries it.
namespace editor {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method;                // "GET"
  std::string target;                // as sent: the path and query, still percent-encoded
  std::string path;                  // the target's path, decoded
  HeaderList headers;                // as sent, in order
  HeaderList params;                 // the query's names and values, decoded
  std::vector<std::string> matches;  // the route pattern's match: [0] the path, then each group
  std::string body;
  std::string remote_addr;  // the peer's address

  // The first header of that name (case aside), or empty.
  std::string get_header_value(std::string_view name) const;
  bool has_header(std::string_view name) const;
  // The first query parameter of that name, or empty.
  std::string get_param_value(std::string_view name) const;
  bool has_param(std::string_view name) const;
};

struct Response {
  int status = 200;
  HeaderList headers;
  std::string body;

  // Sets the body and its Content-Type.
  void set_content(std::string content, std::string_view type);
  // Adds a header; a name may be given more than once (Set-Cookie).
  void set_header(std::string_view name, std::string value);
  bool has_header(std::string_view name) const;
  std::string get_header_value(std::string_view name) const;
};

// Percent-decodes `text`; with `plusIsSpace`, as a query is, "+" is a space.
// A "%" not followed by two hex digits stays as it is.
std::string PercentDecode(std::string_view text, bool plusIsSpace);

// Splits a query ("a=1&b=x%20y") into decoded names and values.
HeaderList ParseQuery(std::string_view query);

}  // namespace editor
