/*
 * Keeps sign-ins in memory: Open mints a random identifier and a Session, Find looks the
 * identifier up on later requests, and End removes it. The map is keyed by a hash, so methods that
 * take an identifier pass it through keyOf first, and mu_ guards each access to the map. No timer
 * runs: Find drops an expired session it meets, and Open sweeps out the others before adding one.
 */
#include "serve/sessions.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace serve {

namespace {

bool sodiumReady() {
  // sodium_init gives 0 the first time and 1 if already done, so only a negative result is a
  // failure. The static runs it once, even with several threads calling.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::string hex(const unsigned char* data, size_t size) {
  // sodium_bin2hex also writes a closing NUL, so 32 bytes need 65 characters; pop_back then leaves
  // the 64 digits.
  std::string out(size * 2 + 1, '\0');
  sodium_bin2hex(out.data(), out.size(), data, size);
  out.pop_back();
  return out;
}

// The store's key for an identifier: a lookup cannot tell by its timing how
// much of a guessed identifier was right.
std::string keyOf(std::string_view id) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(id.data()), id.size(), nullptr, 0);
  return hex(digest, sizeof digest);
}

// What signs a session in, hashed with the store's own key.
std::string signedInAs(std::string_view key, AuthKind auth, std::string_view instance, std::string_view user,
                       std::string_view secret) {
  std::string what = auth == AuthKind::OAuth2 ? "oauth2" : "basic";
  for (const std::string_view part : {instance, user, secret}) {
    what += '\0';
    // The length before each part keeps the joins apart: "ab" and "c" give 2:ab, 1:c, while "a"
    // and "bc" give 1:a, 2:bc.
    what += std::to_string(part.size());
    what += ':';
    what += part;
  }
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(what.data()), what.size(),
                     reinterpret_cast<const unsigned char*>(key.data()), key.size());
  // The joined text holds the secret, so it is zeroed once the digest is taken.
  sodium_memzero(what.data(), what.size());
  return hex(digest, sizeof digest);
}

}  // namespace

std::string RandomToken(size_t bytes) {
  if (!sodiumReady()) std::abort();  // no randomness: never hand out a guessable session
  std::vector<unsigned char> buf(bytes);
  randombytes_buf(buf.data(), buf.size());
  return hex(buf.data(), buf.size());
}

bool TokensEqual(std::string_view a, std::string_view b) {
  // Two empty tokens do not match, so a missing token cannot pass as equal to another missing one.
  if (a.size() != b.size() || a.empty()) return false;
  return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

SessionStore::SessionStore(Clock now, SessionLifetime lifetime)
    : now_(std::move(now)), lifetime_(lifetime), signedInKey_(RandomToken(32)) {}

bool SessionStore::expired(const Held& h, std::chrono::steady_clock::time_point at) const {
  // Both bounds are inclusive: with the default idle time, a session last seen exactly 1800
  // seconds ago has expired.
  return at - h.lastSeen >= lifetime_.idle || at - h.opened >= lifetime_.absolute;
}

void SessionStore::dropExpired(std::chrono::steady_clock::time_point at) {
  std::erase_if(held_, [&](const auto& kv) { return expired(kv.second, at); });
}

SessionStore::Opened SessionStore::Open(sn::Client client, std::string instance, std::string user, AuthKind auth,
                                        std::string_view secret) {
  Opened o;
  o.id = RandomToken(32);
  // Must come before the next statement, which moves instance and user away.
  std::string as = signedInAs(signedInKey_, auth, instance, user, secret);
  o.session = std::make_shared<Session>(std::move(client), std::move(instance), std::move(user), auth, RandomToken(32),
                                        std::move(as), now_);
  const auto at = now_();
  std::lock_guard<std::mutex> lock(mu_);
  dropExpired(at);
  // Makes room for one more: at 1000 held of 1000, one goes and the insert brings it back to 1000.
  // The empty check ends the loop when maxSessions is 0.
  while (!held_.empty() && held_.size() >= lifetime_.maxSessions) {
    auto idlest = std::min_element(held_.begin(), held_.end(),
                                   [](const auto& a, const auto& b) { return a.second.lastSeen < b.second.lastSeen; });
    held_.erase(idlest);
  }
  held_[keyOf(o.id)] = Held{o.session, at, at};
  return o;
}

std::shared_ptr<Session> SessionStore::Find(std::string_view id) {
  if (id.empty()) return nullptr;
  const auto at = now_();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = held_.find(keyOf(id));
  if (it == held_.end()) return nullptr;
  if (expired(it->second, at)) {
    held_.erase(it);
    return nullptr;
  }
  it->second.lastSeen = at;
  return it->second.session;
}

void SessionStore::End(std::string_view id) {
  std::lock_guard<std::mutex> lock(mu_);
  held_.erase(keyOf(id));
}

std::chrono::seconds SessionStore::ExpiresIn(std::string_view id) {
  const auto at = now_();
  std::lock_guard<std::mutex> lock(mu_);
  auto it = held_.find(keyOf(id));
  if (it == held_.end()) return std::chrono::seconds(0);
  // Counts from opening alone, without restarting the idle time: two hours into the default eight,
  // it gives 21600.
  return std::chrono::duration_cast<std::chrono::seconds>(it->second.opened + lifetime_.absolute - at);
}

size_t SessionStore::Count() {
  std::lock_guard<std::mutex> lock(mu_);
  return held_.size();
}

}  // namespace serve
