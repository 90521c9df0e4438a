/*
 * Builds the client that requests go through and spreads its rate-limit waits to all its users.
 * Both factory functions clean the URL and create one transport for the client. RateLimitedWait
 * raises a counter in the gate, waits through RetryWait and lowers it again, while AwaitRateLimit
 * blocks as long as the counter is above zero. Copies of a client point to the same gate, so a
 * wait begun on one holds the others.
 */
#include "sn/client.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace sn {

std::string NormalizeInstanceURL(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// Closed while any rate-limited wait runs; requests wait at it before they are sent.
struct Client::RateLimitGate {
  std::mutex mu;
  std::condition_variable opened;
  int waits = 0;  // rate-limited waits running now
};

Client::Client(std::string baseURL, std::shared_ptr<Authenticator> auth, std::shared_ptr<net::HttpTransport> http,
               ClientOptions options)
    : baseURL_(std::move(baseURL)),
      auth_(std::move(auth)),
      http_(std::move(http)),
      options_(std::move(options)),
      gate_(std::make_shared<RateLimitGate>()) {}

util::Status Client::SetAuth(net::HttpRequest& request) const { return auth_->ApplyAuth(request); }

namespace {
// How often a wait looks at its context; bounds how late an interrupt ends it.
constexpr auto kWaitSlice = std::chrono::milliseconds(50);
}  // namespace

void Client::RetryWait(const util::Context& ctx, std::chrono::seconds d) const {
  // A wait given in the options replaces the sleep completely; the context is not looked at then.
  if (options_.retryWait) {
    options_.retryWait(d);
    return;
  }
  const auto until = std::chrono::steady_clock::now() + d;
  while (!ctx.Done()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return;
    // The last slice is cut to the time left: with 20 ms to go it sleeps 20 ms, not 50.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kWaitSlice, until - now));
  }
}

void Client::RateLimitedWait(const util::Context& ctx, std::chrono::seconds d) const {
  {
    std::lock_guard<std::mutex> lock(gate_->mu);
    ++gate_->waits;
  }
  // The lock is free during the wait, so waits can overlap; with two running, the gate opens only
  // when the count has gone from 2 to 0.
  RetryWait(ctx, d);
  {
    std::lock_guard<std::mutex> lock(gate_->mu);
    --gate_->waits;
  }
  gate_->opened.notify_all();
}

void Client::AwaitRateLimit(const util::Context& ctx) const {
  // Nothing here signals the condition variable on cancellation, so the loop wakes after each
  // slice to look at the context.
  std::unique_lock<std::mutex> lock(gate_->mu);
  while (gate_->waits > 0 && !ctx.Done()) gate_->opened.wait_for(lock, kWaitSlice);
}

Client NewClient(const std::string& instance, const std::string& user, const std::string& password,
                 ClientOptions options) {
  auto http = std::make_shared<net::HttpTransport>(options.http);
  return Client(NormalizeInstanceURL(instance), std::make_shared<BasicAuth>(user, password), http, std::move(options));
}

Client NewOAuthClient(const std::string& instance, const std::string& clientID, const std::string& clientSecret,
                      ClientOptions options) {
  auto http = std::make_shared<net::HttpTransport>(options.http);
  std::string base = NormalizeInstanceURL(instance);
  // Token requests share the client's transport. The base URL is read here, before the return
  // statement moves it away.
  auto auth = std::make_shared<OAuthAuth>(base + "/oauth_token.do", clientID, clientSecret, http, options.now);
  return Client(std::move(base), std::move(auth), std::move(http), std::move(options));
}

}  // namespace sn
