#include "update/http_get.h"

#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "platform/http_library.h"

namespace update {

namespace {

constexpr long kMaxRedirects = 10;
constexpr const char* kProtocols = "http,https";

std::once_flag gCurlInit;

struct Transfer {
  const BodyReader* onBody = nullptr;
  bool stopped = false;  // the reader asked to stop
  // The answer whose head is being read or was read last.
  long headStatus = 0;
  bool headHasLocation = false;
  // The status of the last complete head that is not a redirect being followed.
  long finalStatus = 0;
};

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    // "HTTP/1.1 200 OK": a new answer begins (after a redirect, say).
    const size_t space = line.find(' ');
    t->headStatus = space == std::string_view::npos ? 0 : std::atol(std::string(line.substr(space + 1, 3)).c_str());
    t->headHasLocation = false;
  } else if (startsWithNoCase(line, "location:")) {
    t->headHasLocation = true;
  } else if (line == "\r\n" || line == "\n") {
    const bool followed = t->headStatus >= 300 && t->headStatus < 400 && t->headHasLocation;
    const bool interim = t->headStatus >= 100 && t->headStatus < 200;
    if (!followed && !interim) t->finalStatus = t->headStatus;
  }
  return size * n;
}

size_t onWrite(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (t->stopped) return 0;
  if (!(*t->onBody)(t->finalStatus, std::string_view(data, size * n))) {
    t->stopped = true;
    return 0;
  }
  return size * n;
}

}  // namespace

GetOutcome HttpGet(const std::string& url, std::chrono::milliseconds timeout, const BodyReader& onBody) {
  GetOutcome out;
  if (const std::string why = platform::HttpLibraryError(); !why.empty()) {
    out.failure = util::Error(why);
    return out;
  }
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* e = curl_easy_init();
  if (e == nullptr) {
    out.failure = util::Error("cannot create HTTP handle");
    return out;
  }
  Transfer t;
  t.onBody = &onBody;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  const CURLcode code = curl_easy_perform(e);
  curl_easy_cleanup(e);

  out.status = t.finalStatus;
  if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && t.stopped)) return out;
  std::string msg = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(code);
  out.failure = code == CURLE_OPERATION_TIMEDOUT
                    ? util::Error("request timed out: " + msg, util::ErrorKind::DeadlineExceeded)
                    : util::Error(msg);
  return out;
}

util::Result<TextAnswer> GetText(const std::string& url, std::chrono::milliseconds timeout, size_t maxBody) {
  TextAnswer answer;
  const GetOutcome got = HttpGet(url, timeout, [&](long status, std::string_view piece) {
    if (status != 200) return false;
    const size_t room = maxBody - answer.body.size();
    answer.body.append(piece.substr(0, room));
    return piece.size() < room;
  });
  if (got.status == 0) return got.failure ? *got.failure : util::Error("no answer");
  answer.status = got.status;
  answer.bodyFailure = got.failure;
  return answer;
}

util::Status CheckURL(const std::string& url) {
  if (const std::string why = platform::HttpLibraryError(); !why.empty()) return util::Error(why);
  CURLU* u = curl_url();
  if (u == nullptr) return util::Error("cannot parse URL");
  const CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  char* scheme = nullptr;
  if (rc == CURLUE_OK) curl_url_get(u, CURLUPART_SCHEME, &scheme, 0);
  const std::string s = scheme != nullptr ? scheme : "";
  curl_free(scheme);
  curl_url_cleanup(u);
  if (rc != CURLUE_OK) return util::Error("parse " + url + ": " + curl_url_strerror(rc));
  if (s != "http" && s != "https") return util::Error("unsupported protocol scheme \"" + s + "\"");
  return {};
}

}  // namespace update
