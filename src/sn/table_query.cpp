/*
 * Runs typed Table API reads: it builds the URL, sends the GET, decodes the rows and, on request,
 * follows further pages. Control passes from queryAllPages to query, which builds the URL once and
 * hands doQueryWithHeaders to RetryRateLimited, so a retry repeats the request and the decoding
 * but not the URL work. DecodeTableResponse connects the untyped row decoder to a record type
 * through its Fields() list. The templates live in this source, so the instantiation list at the
 * end decides which record types callers can use.
 */
#include "sn/table_query.h"
#include "sn/table_query_detail.h"

#include <curl/curl.h>

#include <cctype>
#include <charconv>
#include <chrono>

#include <memory>
#include <nlohmann/json.hpp>

#include "sn/rate_limit.h"
#include "sn/table_rows.h"
#include "util/text.h"

namespace sn {

namespace {

// Form encoding of one text ("a b" -> "a+b", "^" -> "%5E").
std::string queryEscape(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char ch : s) {
    // Bytes of 0x80 and above can be negative as plain char, which isalnum does not accept and
    // which would give a bad index into kHex. UTF-8 text is escaped byte by byte: C3 A9 becomes
    // "%C3%A9".
    const unsigned char c = static_cast<unsigned char>(ch);
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

// Reverses queryEscape, but leniently: a percent sign not followed by two hex digits stays as it
// is, so "100%" and "%4" come back unchanged while "%41" gives "A".
std::string queryUnescape(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      // stoi cannot throw here, since both characters were just checked to be hex digits.
      out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

}  // namespace

util::Result<std::string> detail::buildTableURL(const std::string& baseURL, const std::string& table,
                                                const QueryParams& params) {
  std::string url = baseURL + "/api/now/table/" + table;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  // Used only to reject text that curl cannot parse; the handle is dropped and the string itself
  // is edited below.
  const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME);
  if (rc != CURLUE_OK) return util::Error(std::string("parse URL: ") + curl_url_strerror(rc));

  // Start from the URL's own parameters, then the fixed ones, then the caller's.
  QueryParams all;
  std::string fragment;
  // The fragment is cut off before the search for '?', so a question mark inside it is not taken
  // for the start of the query. It is put back last.
  if (const size_t hash = url.find('#'); hash != std::string::npos) {
    fragment = url.substr(hash);
    url.resize(hash);
  }
  if (const size_t q = url.find('?'); q != std::string::npos) {
    for (std::string_view pair : util::Split(std::string_view(url).substr(q + 1), "&")) {
      if (pair.empty()) continue;
      const size_t eq = pair.find('=');
      const std::string key = queryUnescape(pair.substr(0, eq));
      // For a name repeated in the URL the first value wins.
      if (all.count(key) == 0) {
        all[key] = eq == std::string_view::npos ? "" : queryUnescape(pair.substr(eq + 1));
      }
    }
    url.resize(q);
  }
  all["sysparm_display_value"] = "all";
  all["sysparm_exclude_reference_link"] = "true";
  // The caller's values come last so that they can override the fixed ones: table_read.cpp sets
  // sysparm_display_value to "false" this way.
  for (const auto& [k, v] : params) all[k] = v;

  std::string query;
  for (const auto& [k, v] : all) {  // std::map: sorted by name
    if (!query.empty()) query.push_back('&');
    query += queryEscape(k) + "=" + queryEscape(v);
  }
  return url + "?" + query + fragment;
}

// Collects rows through a local sink. Nothing is returned on failure, even if some rows were
// already decoded.
template <class T>
util::Result<std::vector<T>> DecodeTableResponse(std::string_view body) {
  struct Rows : RowSink {
    std::vector<T> rows;
    // The decoder may start over after a partial pass, so rows gathered so far must go.
    void Reset() override { rows.clear(); }
    void BeginRow() override { rows.emplace_back(); }
    DisplayValue* Field(std::string_view name) override {
      for (const auto& f : T::Fields()) {
        // The pointer goes into the last vector element and is valid only until the next BeginRow,
        // which may move the rows.
        if (name == f.json) return &(rows.back().*(f.member));
      }
      return nullptr;
    }
  } sink;
  if (auto st = DecodeTableRows(body, sink); !st) return st.error();
  // The move is needed because a member of a local object is not moved from implicitly.
  return std::move(sink.rows);
}

namespace {

// One attempt at a complete Table API URL.
template <class T>
util::Result<std::vector<T>> doQueryWithHeaders(const util::Context& ctx, const Client& client,
                                                const std::string& url) {
  auto body = SendApiRequest(ctx, client, {"GET", url, "", ""});
  if (!body) return body.error();
  auto rows = DecodeTableResponse<T>(*body);
  if (!rows) return rows.error().Wrap("decode JSON");
  return rows;
}

}  // namespace

template <class T>
util::Result<std::vector<T>> query(const util::Context& ctx, const Client& client, const std::string& table,
                                   const QueryParams& params) {
  auto url = detail::buildTableURL(client.BaseURL(), table, params);
  if (!url) return url.error();
  return RetryRateLimited(ctx, client, [&] { return doQueryWithHeaders<T>(ctx, client, *url); });
}

template <class T>
util::Result<std::vector<T>> queryAllPages(const util::Context& ctx, const Client& client, const std::string& table,
                                           const QueryParams& params) {
  size_t limit = 0;
  if (auto it = params.find("sysparm_limit"); it != params.end()) {
    const std::string& text = it->second;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), limit);
    // The whole text must be a number: "50" gives 50, while "50x", "" or an overflowing value
    // gives 0, which turns paging off.
    if (ec != std::errc() || end != text.data() + text.size()) limit = 0;
  }
  auto rows = query<T>(ctx, client, table, params);
  // A page shorter than the limit is the last one. A limit of 0 must stop here too, as every page
  // would count as full.
  if (!rows || limit == 0 || rows->size() < limit) return rows;
  QueryParams next = params;
  // Starts at 1 because the first request was page 0. With a limit of 50 the offsets are 50, 100
  // and so on up to 4950.
  for (int page = 1; page < kMaxPages; ++page) {
    next["sysparm_offset"] = std::to_string(limit * static_cast<size_t>(page));
    auto more = query<T>(ctx, client, table, next);
    if (!more) return more.error();
    const bool full = more->size() >= limit;
    for (auto& r : *more) rows->push_back(std::move(r));
    if (!full) return rows;
  }
  // Reached when the last allowed page was still full. The rows are discarded rather than returned
  // as if they were complete.
  return util::Error("more than " + std::to_string(kMaxPages) + " pages of " + std::to_string(limit) + " rows from " +
                     table + "; stopped reading");
}

// T is a type, which parentheses would break.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SN_INSTANTIATE_QUERY(T)                                                                                   \
  template util::Result<std::vector<T>> query<T>(const util::Context&, const Client&, const std::string&,         \
                                                 const QueryParams&);                                             \
  template util::Result<std::vector<T>> queryAllPages<T>(const util::Context&, const Client&, const std::string&, \
                                                         const QueryParams&);                                     \
  template util::Result<std::vector<T>> DecodeTableResponse<T>(std::string_view);
// NOLINTEND(bugprone-macro-parentheses)

SN_INSTANTIATE_QUERY(SNFlow)
SN_INSTANTIATE_QUERY(SNFlowSnapshot)
SN_INSTANTIATE_QUERY(SNTriggerInstance)
SN_INSTANTIATE_QUERY(SNActionInstance)
SN_INSTANTIATE_QUERY(SNSubFlowInstance)
SN_INSTANTIATE_QUERY(SNFlowLogic)
SN_INSTANTIATE_QUERY(SNFlowLogicDefinition)
SN_INSTANTIATE_QUERY(SNActionTypeDefinition)
SN_INSTANTIATE_QUERY(SNActionInput)
SN_INSTANTIATE_QUERY(SNActionOutput)
SN_INSTANTIATE_QUERY(SNFlowInput)
SN_INSTANTIATE_QUERY(SNFlowOutput)
SN_INSTANTIATE_QUERY(SNFlowVariable)
SN_INSTANTIATE_QUERY(SNScope)

}  // namespace sn
