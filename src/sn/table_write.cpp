#include "sn/table_write.h"

#include "sn/table_query.h"
#include "util/text.h"

namespace sn {

namespace {

const char* methodText(WriteMethod m) {
  switch (m) {
    case WriteMethod::Insert:
      return "POST";
    case WriteMethod::Update:
      return "PATCH";
    case WriteMethod::Delete:
      return "DELETE";
  }
  return "POST";
}

util::Status writeOnce(const util::Context& ctx, const Client& client, const TableWrite& write) {
  net::HttpRequest req;
  req.method = methodText(write.method);
  req.url = client.BaseURL() + "/api/now/table/" + QueryEscape(write.table);
  if (write.method != WriteMethod::Insert) req.url += "/" + QueryEscape(write.sysID);
  req.url += "?sysparm_exclude_reference_link=true";
  req.ctx = ctx.WithTimeout(net::kRequestTimeout);
  req.body = write.body;
  if (auto st = client.SetAuth(req); !st) return st.error().Wrap("apply auth");
  req.SetHeader("Accept", "application/json");
  if (!write.body.empty()) req.SetHeader("Content-Type", "application/json");

  auto resp = client.Http().Send(req);
  if (!resp) return resp.error().Wrap("HTTP request");
  switch (resp->status) {
    case 200:
    case 201:
    case 204:
      return {};
    case 401:
      return util::ErrUnauthorized();
    case 404:
      return util::ErrNotFound();
    default:
      return util::Error::Api(static_cast<int>(resp->status), util::CutWithEllipsis(resp->body, kAPIErrorBodyLimit));
  }
}

}  // namespace

util::Status WriteRecordCtx(const util::Context& ctx, const Client& client, const TableWrite& write) {
  for (int attempt = 1;; ++attempt) {
    auto st = writeOnce(ctx, client, write);
    if (st || !(st.error().Is(util::ErrorKind::Api) && st.error().apiStatus() == 429)) return st;
    client.RetryWait(ctx, kRateLimitWaitStep * attempt);
    if (attempt == kQueryAttempts) return st;
  }
}

}  // namespace sn
