#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "util/context.h"
#include "util/error.h"

namespace net {

// The most bytes of one response body that are read unless the settings say
// otherwise; the rest is not read.
constexpr size_t kMaxResponseBody = 104857600;  // 100 MiB
// Whole-request timeout: connecting, redirects and reading the body together.
constexpr auto kRequestTimeout = std::chrono::seconds(60);

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the request is aborted promptly once the context is done.
  std::optional<util::Context> ctx;
  // When set, the final answer's body goes here piece by piece, with that
  // answer's status, instead of into HttpResponse::body; returning false stops
  // the transfer without counting as a failure.
  std::function<bool(long status, std::string_view piece)> onBody;

  void SetHeader(const std::string& name, const std::string& value);
};

struct HttpResponse {
  long status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;  // at most HttpSettings::maxBody bytes; empty when read by onBody
  // The body reached HttpSettings::maxBody and the rest was not read.
  bool truncated = false;
  // Set when the answer's head arrived but reading its body failed.
  std::optional<util::Error> bodyError;
};

// Which redirects are followed. An instance's redirect to another origin is
// refused: followed, it would let whoever controls the instance's answers make
// this program (or a server running it) reach any address it can.
enum class Redirects {
  SameOrigin,  // only to the same scheme, host and port; another is an error naming it
  Any,         // anywhere over http or https (a release download moves to its store)
};

struct HttpSettings {
  std::chrono::milliseconds timeout = kRequestTimeout;
  Redirects redirects = Redirects::SameOrigin;
  // A CA bundle to trust instead of the system's (SSL_CERT_FILE, or tests with
  // their own certificate), and a directory of hashed CA certificates to trust
  // as well (SSL_CERT_DIR). Certificate verification itself is never switched off.
  std::string caFile;
  std::string caPath;
  // The most bytes of one answer's body that are read, kept or handed to onBody.
  size_t maxBody = kMaxResponseBody;
  // The most requests in flight at once, and so the most connections open to
  // the instance; a request beyond it waits for one to end. 0: no bound.
  size_t maxConnections = 0;
};

// The one HTTP client of the program, behind the instance's requests and the
// update service's: libcurl with certificate verification, proxies from the
// environment (their answer to CONNECT is never taken for the service's) and
// redirects followed as HttpSettings::redirects says. Only http:// and https://
// are spoken, on redirects too. Safe for
// concurrent use; finished connections stay open in a pool for later requests,
// and spare connections can be opened ahead of the requests that will use them.
class HttpTransport {
 public:
  explicit HttpTransport(HttpSettings settings = {});
  ~HttpTransport();
  HttpTransport(const HttpTransport&) = delete;
  HttpTransport& operator=(const HttpTransport&) = delete;

  util::Result<HttpResponse> Send(const HttpRequest& request);

  // The next connection a request opens comes with `count` more to the same
  // address (the instance, or the proxy in between), opened at once; a later
  // request that needs a new connection to that address takes one of them,
  // already set up, instead of waiting for its own. For requests that will run
  // side by side right after the first one. Under a bound on connections
  // (HttpSettings::maxConnections) none are opened: the connections kept open
  // by earlier requests serve instead.
  void OpenSpareConnections(size_t count);
  // Closes the spare connections no request took.
  void CloseSpareConnections();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Appends up to the remaining room of the cap; the response reader of every
// request. Returns false once the cap is reached.
// Fails when `url` is not an absolute http or https address.
util::Status CheckURL(const std::string& url);

bool AppendResponseBody(std::string& body, const char* data, size_t size, size_t cap = kMaxResponseBody);

}  // namespace net
