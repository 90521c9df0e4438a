/*
 * Builds one authenticated request, sends it through the client's transport and turns the answer
 * into either a body or an error. Failures are told apart in order: authentication, sending,
 * reading the body, then the status.
 */
#include "sn/api_request.h"

#include <algorithm>

#include "util/text.h"

namespace sn {

bool IsTableName(const std::string& s) {
  if (s.empty()) return false;
  for (const char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

util::Result<std::string> SendApiRequest(const util::Context& ctx, const Client& client, const ApiRequest& request,
                                         std::initializer_list<long> ok) {
  const std::string prefix = request.api.empty() ? "" : request.api + " ";
  net::HttpRequest req;
  req.method = request.method;
  req.url = request.url;
  // Set before SetAuth, so that authentication which has to fetch a token can run under the same
  // context.
  req.ctx = ctx.WithTimeout(net::kRequestTimeout);
  req.body = request.body;
  if (auto st = client.SetAuth(req); !st) return st.error().Wrap("apply auth");
  req.SetHeader("Accept", "application/json");
  if (!request.body.empty()) req.SetHeader("Content-Type", "application/json");

  auto resp = client.Http().Send(req);
  if (!resp) return resp.error().Wrap(prefix + "HTTP request");
  if (resp->bodyError) return resp->bodyError->Wrap("read " + prefix + "response");
  // Checked ahead of the switch, so a caller that lists 404 in ok gets its body instead of the
  // not-found error.
  if (std::find(ok.begin(), ok.end(), resp->status) != ok.end()) return std::move(resp->body);
  switch (resp->status) {
    case 401: return util::ErrUnauthorized();
    case 404: return util::ErrNotFound();
    default:
      return util::Error::Api(static_cast<int>(resp->status), util::CutWithEllipsis(resp->body, kAPIErrorBodyLimit));
  }
}

}  // namespace sn
