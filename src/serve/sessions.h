#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "serve/clock.h"
#include "serve/flow_cache.h"
#include "serve/pending_plans.h"
#include "sn/client.h"

namespace serve {

enum class AuthKind { Basic, OAuth2 };

// One signed-in user: the client for the one instance they signed in to
// (their credentials live only inside it, in memory), the token that
// state-changing requests must echo, and their recent answers.
struct Session {
  Session(sn::Client c, std::string inst, std::string u, AuthKind a, std::string token, std::string signedAs, Clock now)
      : client(std::move(c)),
        instance(std::move(inst)),
        user(std::move(u)),
        auth(a),
        csrfToken(std::move(token)),
        signedInAs(std::move(signedAs)),
        cache(std::move(now)) {}

  const sn::Client client;
  const std::string instance;  // normalised address
  const std::string user;      // the user name, or the OAuth2 client id
  const AuthKind auth;
  const std::string csrfToken;
  // Equal for sessions signed in to the same instance with the same
  // credentials, and only for those: what one of them reads, the others may
  // be shown. A hash keyed with a secret of this server's, so it tells
  // nothing of the credentials.
  const std::string signedInAs;
  FlowCache cache;
  PendingPlans plans;
};

// How long a session lasts: it ends after `idle` without a request, and
// after `absolute` however busy.
struct SessionLifetime {
  std::chrono::seconds idle{30 * 60};
  std::chrono::seconds absolute{8 * 60 * 60};
  size_t maxSessions = 1000;  // beyond this, the session idle longest ends
};

// The signed-in sessions, each known by a random identifier of 256 bits that
// only its cookie carries; the store keeps a hash of it, never the
// identifier itself. Safe to use from several requests at once.
class SessionStore {
 public:
  SessionStore(Clock now, SessionLifetime lifetime);

  struct Opened {
    std::string id;  // for the cookie
    std::shared_ptr<Session> session;
  };
  // Starts a session for a client that has proved its credentials (`user`
  // and `secret`: the password, or the OAuth2 client secret, which only goes
  // into the session's signedInAs).
  Opened Open(sn::Client client, std::string instance, std::string user, AuthKind auth, std::string_view secret);
  // The live session the identifier names, its idle time restarted; nothing
  // for an unknown, ended or expired one (which is dropped).
  std::shared_ptr<Session> Find(std::string_view id);
  // Ends the session; its credentials go with the last request using them.
  void End(std::string_view id);
  // Seconds until the session ends however busy.
  std::chrono::seconds ExpiresIn(std::string_view id);
  size_t Count();

  const SessionLifetime& Lifetime() const { return lifetime_; }

 private:
  struct Held {
    std::shared_ptr<Session> session;
    std::chrono::steady_clock::time_point opened, lastSeen;
  };
  bool expired(const Held& h, std::chrono::steady_clock::time_point at) const;
  void dropExpired(std::chrono::steady_clock::time_point at);

  Clock now_;
  SessionLifetime lifetime_;
  const std::string signedInKey_;  // 256 random bits as 64 hex digits, the key of signedInAs
  std::mutex mu_;
  std::map<std::string, Held> held_;  // by the hash of the identifier
};

// A random token of `bytes` bytes, as lower-case hex (libsodium's generator).
std::string RandomToken(size_t bytes);

// Whether two tokens are equal, in time that does not depend on where they differ.
bool TokensEqual(std::string_view a, std::string_view b);

}  // namespace serve
