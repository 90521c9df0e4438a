/*
 * Sends a single GET through a transport built for this call alone, so no connection settings
 * carry over from one request to the next. The time and size limits come from the caller, the CA
 * trust from the settings.
 */
#include "update/http_get.h"

namespace update {

util::Result<net::HttpResponse> Get(const Settings& settings, const util::Context& ctx, const std::string& url,
                                    std::chrono::milliseconds timeout, size_t maxBody,
                                    std::function<bool(long status, std::string_view piece)> onBody) {
  net::HttpSettings http;
  http.timeout = timeout;
  http.caFile = settings.caFile;
  http.caPath = settings.caPath;
  http.maxBody = maxBody;
  // A release's files may be served from another host than its list.
  http.redirects = net::Redirects::Any;
  net::HttpTransport transport(std::move(http));
  net::HttpRequest request;
  request.url = url;
  request.ctx = ctx;
  request.onBody = std::move(onBody);
  return transport.Send(request);
}

}  // namespace update
