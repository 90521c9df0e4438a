#include "net/http_transport.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/connect_ahead.h"
#include "platform/http_library.h"
#include "util/text.h"

namespace net {

namespace {

// How long one wait for socket activity may last before the context is checked
// again; bounds how late a cancellation is noticed.
constexpr int kPollIntervalMs = 50;
constexpr long kMaxRedirects = 10;
// Every other protocol libcurl knows (file, ftp, ...) is refused, also as a redirect target.
constexpr const char* kAllowedProtocols = "http,https";

// How long one wait for a spare connection may last before the context is
// checked again.
constexpr auto kSpareWaitSlice = std::chrono::milliseconds(50);

std::once_flag gCurlInit;

struct Handle {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
};

struct Transfer {
  CURL* easy = nullptr;
  size_t maxBody = kMaxResponseBody;
  const std::function<bool(long, std::string_view)>* reader = nullptr;  // null: kept in `body`
  std::string body;
  size_t bodySize = 0;   // bytes taken, kept or handed to the reader
  bool capped = false;   // the cap was reached
  bool stopped = false;  // the reader asked to stop
  std::vector<std::pair<std::string, std::string>> headers;
  long headStatus = 0;  // the status of the head being read
  // The last head read was a redirect (3xx with a Location) that is followed.
  bool following = false;
  std::string location;  // that redirect's Location, as sent
  // Redirects only within this origin (scheme://host:port), or anywhere when empty.
  std::string origin;
  std::string refusedRedirect;  // the address of a redirect not followed
};

// "scheme://host:port" of an absolute http(s) address, the port always
// written; empty when it is not one.
std::string originOf(const std::string& url) {
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return "";
  std::string out;
  for (const auto& [part, before] :
       {std::pair{CURLUPART_SCHEME, ""}, std::pair{CURLUPART_HOST, "://"}, std::pair{CURLUPART_PORT, ":"}}) {
    char* text = nullptr;
    if (curl_url_get(u.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) return "";
    out += before + util::ToLower(text);
    curl_free(text);
  }
  return out;
}

// The address a redirect's Location names, resolved against the address it
// answered.
std::string redirectTarget(CURL* easy, const std::string& location) {
  char* current = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u || current == nullptr || curl_url_set(u.get(), CURLUPART_URL, current, 0) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) {
    return location;
  }
  char* text = nullptr;
  if (curl_url_get(u.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return location;
  std::string out = text;
  curl_free(text);
  return out;
}

size_t onBody(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t total = size * n;
  if (t->reader == nullptr) {
    if (!AppendResponseBody(t->body, data, total, t->maxBody)) {
      t->capped = true;
      return 0;  // stop reading; the body read so far is kept
    }
    return total;
  }
  const size_t room = t->maxBody - t->bodySize;
  const size_t taken = std::min(room, total);
  t->bodySize += taken;
  // Only the final answer's body comes here (a proxy's CONNECT answer and the
  // redirects followed have none), so this is its status.
  long status = 0;
  curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
  if (taken > 0 && !(*t->reader)(status, std::string_view(data, taken))) {
    t->stopped = true;
    return 0;
  }
  if (taken < total) {
    t->capped = true;
    return 0;
  }
  return total;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    t->headers.clear();  // a new response after a redirect or 100-continue
    t->following = false;
    // "HTTP/1.1 302 Found", "HTTP/2 302"
    const size_t space = line.find(' ');
    t->headStatus = space == std::string::npos ? 0 : std::atol(line.c_str() + space + 1);
  } else if (const size_t colon = line.find(':'); colon != std::string::npos) {
    const std::string_view view(line);
    t->headers.emplace_back(util::TrimSpace(view.substr(0, colon)), util::TrimSpace(view.substr(colon + 1)));
    if (util::ToLower(t->headers.back().first) == "location") {
      t->following = t->headStatus >= 300 && t->headStatus < 400;
      t->location = t->headers.back().second;
    }
  } else if (util::TrimSpace(line).empty() && t->following && !t->origin.empty()) {
    // The head of a redirect is whole: it is followed only within the origin.
    const std::string target = redirectTarget(t->easy, t->location);
    if (originOf(target) != t->origin) {
      t->refusedRedirect = target;
      return 0;  // ends the transfer
    }
  }
  return size * n;
}

}  // namespace

bool AppendResponseBody(std::string& body, const char* data, size_t size, size_t cap) {
  const size_t room = body.size() < cap ? cap - body.size() : 0;
  body.append(data, std::min(room, size));
  return size <= room;
}

void HttpRequest::SetHeader(const std::string& name, const std::string& value) {
  for (auto& h : headers) {
    if (h.first == name) {
      h.second = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

namespace {

// A connection opened ahead, and the address curl will ask for to use it.
struct Spare {
  platform::SocketHandle socket = platform::kNoSocket;
  int family = 0, type = 0, protocol = 0;
  std::string address;  // the sockaddr's bytes
};

bool sameAddress(const Spare& s, const curl_sockaddr& a) {
  return s.family == a.family && s.type == a.socktype && s.protocol == a.protocol && s.address.size() == a.addrlen &&
         std::memcmp(s.address.data(), &a.addr, a.addrlen) == 0;
}

// What the socket callbacks of one transfer need.
struct SocketHooks {
  HttpTransport::Impl* impl = nullptr;
  const util::Context* ctx = nullptr;  // may be null
  std::chrono::milliseconds timeout{};
  curl_socket_t handedOver = CURL_SOCKET_BAD;  // a spare, already connected
};

}  // namespace

struct HttpTransport::Impl {
  HttpSettings settings;
  std::mutex slotMu;
  std::condition_variable slotFreed;
  size_t inFlight = 0;
  std::mutex spareMu;
  size_t sparesWanted = 0;
  std::vector<Spare> spares;
  std::mutex poolMu;
  std::vector<Handle> pool;  // idle handles, each keeping its connections open
  CURLSH* share = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> shareLocks;

  Handle acquire() {
    {
      std::lock_guard<std::mutex> lock(poolMu);
      if (!pool.empty()) {
        Handle h = pool.back();
        pool.pop_back();
        return h;
      }
    }
    return Handle{curl_multi_init(), curl_easy_init()};
  }

  void release(Handle h) {
    std::lock_guard<std::mutex> lock(poolMu);
    pool.push_back(h);
  }

  // Waits for room under the bound on connections; false when `ctx` ended the
  // wait. A request holds its slot from before its handle is taken until it is
  // put back, so that no more handles, each with its connections, exist than
  // the bound allows.
  bool takeSlot(const util::Context* ctx) {
    if (settings.maxConnections == 0) return true;
    std::unique_lock<std::mutex> lock(slotMu);
    while (inFlight >= settings.maxConnections) {
      if (ctx != nullptr && ctx->Done()) return false;
      slotFreed.wait_for(lock, std::chrono::milliseconds(kPollIntervalMs));
    }
    ++inFlight;
    return true;
  }

  void giveSlot() {
    if (settings.maxConnections == 0) return;
    {
      std::lock_guard<std::mutex> lock(slotMu);
      --inFlight;
    }
    slotFreed.notify_one();
  }

  // Opens the spares asked for beside the first connection to `a`.
  void openSpares(const curl_sockaddr& a) {
    std::lock_guard<std::mutex> lock(spareMu);
    for (; sparesWanted > 0; --sparesWanted) {
      Spare s{platform::StartConnect(a.family, a.socktype, a.protocol, &a.addr, a.addrlen), a.family, a.socktype,
              a.protocol, std::string(reinterpret_cast<const char*>(&a.addr), a.addrlen)};
      if (s.socket != platform::kNoSocket) spares.push_back(std::move(s));
    }
  }

  // A spare to `a` whose connection is set up, waiting for one still being
  // set up; kNoSocket when there is none, it failed, or the wait was ended by
  // the request's context or timeout.
  platform::SocketHandle takeSpare(const curl_sockaddr& a, const SocketHooks& hooks) {
    while (true) {
      Spare s;
      {
        std::lock_guard<std::mutex> lock(spareMu);
        auto it = std::find_if(spares.begin(), spares.end(), [&](const Spare& x) { return sameAddress(x, a); });
        if (it == spares.end()) return platform::kNoSocket;
        s = std::move(*it);
        spares.erase(it);
      }
      const auto until = std::chrono::steady_clock::now() + hooks.timeout;
      while (true) {
        const platform::ConnectState state = platform::WaitConnected(s.socket, kSpareWaitSlice);
        if (state == platform::ConnectState::Connected) return s.socket;
        const bool ended = (hooks.ctx != nullptr && hooks.ctx->Done()) || std::chrono::steady_clock::now() >= until;
        if (state == platform::ConnectState::Failed || ended) {
          platform::CloseSocket(s.socket);
          if (ended) return platform::kNoSocket;
          break;  // try the next spare
        }
      }
    }
  }

  void closeSpares() {
    std::lock_guard<std::mutex> lock(spareMu);
    for (const Spare& s : spares) platform::CloseSocket(s.socket);
    spares.clear();
    sparesWanted = 0;
  }
};

namespace {

curl_socket_t onOpenSocket(void* user, curlsocktype purpose, curl_sockaddr* a) {
  auto* hooks = static_cast<SocketHooks*>(user);
  hooks->handedOver = CURL_SOCKET_BAD;
  if (purpose == CURLSOCKTYPE_IPCXN) {
    if (const platform::SocketHandle s = hooks->impl->takeSpare(*a, *hooks); s != platform::kNoSocket) {
      hooks->handedOver = static_cast<curl_socket_t>(s);
      return hooks->handedOver;
    }
    hooks->impl->openSpares(*a);
  }
  const platform::SocketHandle s = platform::OpenSocket(a->family, a->socktype, a->protocol);
  return s == platform::kNoSocket ? CURL_SOCKET_BAD : static_cast<curl_socket_t>(s);
}

// A spare handed over is connected already: curl must not connect it again.
int onSocketOptions(void* user, curl_socket_t socket, curlsocktype) {
  const auto* hooks = static_cast<SocketHooks*>(user);
  return socket == hooks->handedOver ? CURL_SOCKOPT_ALREADY_CONNECTED : CURL_SOCKOPT_OK;
}

}  // namespace

void HttpTransport::OpenSpareConnections(size_t count) {
  if (!platform::CanConnectAhead() || impl_->settings.maxConnections > 0) return;
  std::lock_guard<std::mutex> lock(impl_->spareMu);
  impl_->sparesWanted = count;
}

void HttpTransport::CloseSpareConnections() { impl_->closeSpares(); }

HttpTransport::HttpTransport(HttpSettings settings) : impl_(new Impl) {
  std::call_once(gCurlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  impl_->settings = std::move(settings);
  // DNS answers and TLS sessions are shared between handles; connections are not
  // (sharing the connection cache across threads is unsafe in this libcurl).
  impl_->share = curl_share_init();
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(impl_->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(impl_->share, CURLSHOPT_USERDATA, impl_.get());
  curl_share_setopt(
      impl_->share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* user) {
        static_cast<Impl*>(user)->shareLocks[data].lock();
      });
  curl_share_setopt(
      impl_->share, CURLSHOPT_UNLOCKFUNC,
      +[](CURL*, curl_lock_data data, void* user) { static_cast<Impl*>(user)->shareLocks[data].unlock(); });
}

HttpTransport::~HttpTransport() {
  impl_->closeSpares();
  for (Handle& h : impl_->pool) {
    curl_easy_cleanup(h.easy);
    curl_multi_cleanup(h.multi);
  }
  curl_share_cleanup(impl_->share);
}

namespace {
// An explicit http:// or https:// scheme; libcurl would guess plain HTTP for none.
bool hasWebScheme(const std::string& url) {
  const std::string head = util::ToLower(url.substr(0, 8));
  return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}
}  // namespace

util::Result<HttpResponse> HttpTransport::Send(const HttpRequest& request) {
  if (request.ctx) {
    if (auto err = request.ctx->Err()) return *err;
  }
  if (!hasWebScheme(request.url)) {
    return util::Error("unsupported URL: only http:// and https:// are allowed");
  }
  if (const std::string why = platform::HttpLibraryError(); !why.empty()) return util::Error(why);
  if (!impl_->takeSlot(request.ctx ? &*request.ctx : nullptr)) return *request.ctx->Err();
  Handle h = impl_->acquire();
  if (h.multi == nullptr || h.easy == nullptr) {
    impl_->giveSlot();
    return util::Error("cannot create HTTP handle");
  }
  CURL* e = h.easy;
  curl_easy_reset(e);

  Transfer t;
  t.easy = e;
  t.maxBody = impl_->settings.maxBody;
  if (impl_->settings.redirects == Redirects::SameOrigin) t.origin = originOf(request.url);
  if (request.onBody) t.reader = &request.onBody;
  char errbuf[CURL_ERROR_SIZE] = {0};
  curl_slist* headers = nullptr;
  for (const auto& [name, value] : request.headers) {
    headers = curl_slist_append(headers, (name + ": " + value).c_str());
  }
  // libcurl adds "Expect: 100-continue" to larger POSTs; servers need not support it.
  headers = curl_slist_append(headers, "Expect:");

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_SHARE, impl_->share);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(impl_->settings.timeout.count()));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
  // Instances answer gzip; offering only that keeps a server from choosing a
  // costlier coding (cpp-httplib, behind the tests' stand-in instance, picks
  // brotli at its slowest setting whenever it is offered).
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "gzip");
  // A proxy's answer to CONNECT ("200 Connection established") is the
  // tunnel's, not the service's: its head is not handed on as an answer.
  curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!impl_->settings.caFile.empty()) {
    curl_easy_setopt(e, CURLOPT_CAINFO, impl_->settings.caFile.c_str());
  }
  if (!impl_->settings.caPath.empty()) {
    curl_easy_setopt(e, CURLOPT_CAPATH, impl_->settings.caPath.c_str());
  }
  SocketHooks hooks{impl_.get(), request.ctx ? &*request.ctx : nullptr, impl_->settings.timeout};
  if (platform::CanConnectAhead()) {
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, &hooks);
    curl_easy_setopt(e, CURLOPT_SOCKOPTFUNCTION, onSocketOptions);
    curl_easy_setopt(e, CURLOPT_SOCKOPTDATA, &hooks);
  }
  if (request.method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.c_str());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
  } else if (request.method != "GET") {
    curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    // A PATCH or PUT carries its body as a POST would; the method stays the one named.
    if (!request.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.c_str());
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
    }
  }

  curl_multi_add_handle(h.multi, e);
  CURLcode code = CURLE_OK;
  std::optional<util::Error> cancelled;
  while (true) {
    int running = 0;
    curl_multi_perform(h.multi, &running);
    if (running == 0) break;
    if (request.ctx) {
      if (auto err = request.ctx->Err()) {
        cancelled = *err;
        break;
      }
    }
    curl_multi_poll(h.multi, nullptr, 0, kPollIntervalMs, nullptr);
  }
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(h.multi, &left)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) code = msg->data.result;
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  curl_multi_remove_handle(h.multi, e);
  curl_slist_free_all(headers);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, nullptr);
  impl_->release(h);
  impl_->giveSlot();

  if (cancelled) return *cancelled;
  if (!t.refusedRedirect.empty()) {
    return util::Error("the answer from " + t.origin + " redirects to " + t.refusedRedirect +
                       ", another origin: a redirect is followed only within the same scheme, host and port");
  }
  // A wait for a spare connection that the context ended fails the connection.
  if (code != CURLE_OK && request.ctx) {
    if (auto err = request.ctx->Err()) return *err;
  }
  // The body cut at the cap, or the reader had what it wanted.
  if (code == CURLE_WRITE_ERROR && (t.capped || t.stopped)) code = CURLE_OK;
  std::optional<util::Error> failure;
  if (code != CURLE_OK) {
    std::string msg = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(code);
    failure = code == CURLE_OPERATION_TIMEDOUT
                  ? util::Error("request timed out: " + msg, util::ErrorKind::DeadlineExceeded)
                  : util::Error(msg);
    // No answer at all, or none after a redirect: the request itself failed.
    if (status == 0 || t.following) return *failure;
  }
  HttpResponse resp;
  resp.status = status;
  resp.headers = std::move(t.headers);
  resp.body = std::move(t.body);
  resp.truncated = t.capped;
  resp.bodyError = std::move(failure);
  return resp;
}

util::Status CheckURL(const std::string& url) {
  if (const std::string why = platform::HttpLibraryError(); !why.empty()) return util::Error(why);
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return util::Error("cannot parse URL");
  const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0);
  if (rc != CURLUE_OK) return util::Error("parse " + url + ": " + curl_url_strerror(rc));
  char* scheme = nullptr;
  curl_url_get(u.get(), CURLUPART_SCHEME, &scheme, 0);
  const std::string s = scheme != nullptr ? scheme : "";
  curl_free(scheme);
  if (s != "http" && s != "https") return util::Error("unsupported protocol scheme \"" + s + "\"");
  return {};
}

}  // namespace net
