/*
 * Checks the address of an instance before it is used, without any network traffic. The scheme,
 * "?" and "#" are tested on the raw text, then libcurl's URL parser judges the rest and yields the
 * host.
 */
#include "sn/instance_url.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

#include "util/loopback_host.h"
#include "util/text.h"

namespace sn {

namespace {

// The scheme before "://", or nothing when the text has none (a bare host,
// "host:port", "mailto:...").
std::string_view schemeOf(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  const std::string_view scheme = url.substr(0, sep);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return scheme;
}

util::Error refuse(const std::string& what) { return util::Error(what + ", for example " + kInstanceURLExample); }

}  // namespace

util::Result<InstanceAddress> CheckInstanceURL(const std::string& url) {
  const std::string scheme = util::ToLower(schemeOf(url));
  if (scheme.empty()) {
    return refuse("instance URL must start with https:// (or http://)");
  }
  if (scheme != "https" && scheme != "http") {
    return refuse("instance URL scheme " + util::Quote(scheme) + " is not supported: use https:// (or http://)");
  }
  // Tested by hand because libcurl would accept both as valid URL parts.
  if (url.find_first_of("?#") != std::string::npos) {
    return refuse("instance URL must not contain a query (\"?\") or a fragment (\"#\"): give the address alone");
  }
  // The unique_ptr releases the handle on each return below.
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return util::Error("cannot parse the instance URL");
  if (const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    if (rc == CURLUE_NO_HOST) return refuse("instance URL has no host");
    return refuse(std::string("instance URL is not valid (") + curl_url_strerror(rc) + ")");
  }
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr || *host == '\0') {
    curl_free(host);
    return refuse("instance URL has no host");
  }
  InstanceAddress address;
  // The host must be judged before curl_free releases it.
  address.unencryptedRemote = scheme == "http" && !util::IsLoopbackHost(host);
  curl_free(host);
  return address;
}

}  // namespace sn
