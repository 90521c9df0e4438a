#pragma once

#include <httplib.h>
#include <sodium.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Local stand-ins for what the update code talks to: the update service, a
// listener that never answers, a signing key pair and a scratch directory.
namespace updatetest {

// An HTTP update service whose answers the test sets per path; any other path
// answers 404.
class ReleaseService {
 public:
  ReleaseService();
  ~ReleaseService();
  ReleaseService(const ReleaseService&) = delete;
  ReleaseService& operator=(const ReleaseService&) = delete;

  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Answer(const std::string& path, int status, std::string body);
  void Redirect(const std::string& path, const std::string& location);
  // Answers 200 with a body that comes in small pieces for `duration`, as a
  // slow network would bring it.
  void Trickle(const std::string& path, std::chrono::milliseconds duration);
  // The version endpoint's answer.
  void Latest(const std::string& version);
  // The paths asked for, in order.
  std::vector<std::string> Requests() const;

 private:
  struct Reply {
    int status = 404;
    std::string body;
    std::string location;
    std::chrono::milliseconds trickle{0};
  };
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mu_;
  std::map<std::string, Reply> replies_;
  std::vector<std::string> requests_;
};

// A TCP port that takes connections but never answers.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  socket_t fd_ = INVALID_SOCKET;  // httplib's name for a socket on each system
  int port_ = 0;
};

#ifndef _WIN32
// An HTTP proxy that answers CONNECT ("HTTP/1.1 200 Connection established")
// and then relays the tunnel to the asked port of 127.0.0.1, as a proxy in
// front of an HTTPS service does.
class ConnectProxy {
 public:
  ConnectProxy();
  ~ConnectProxy();
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // How many tunnels were asked for.
  int Tunnels() const { return tunnels_.load(); }

 private:
  void serve(int client);
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> tunnels_{0};
  std::thread acceptor_;
  std::mutex mu_;
  std::vector<std::thread> links_;
};

// Sets an environment variable for the life of the object, then restores it.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};
#endif

// An Ed25519 key pair made for one test.
struct KeyPair {
  unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey[crypto_sign_SECRETKEYBYTES];

  KeyPair();
  std::string PublicBase64() const;
  // The raw 64-byte detached signature of `message`.
  std::string Sign(const std::string& message) const;
};

std::string Base64(const std::string& bytes);

// A fresh directory, removed with everything in it at the end of the test.
struct ScratchDir {
  std::string path;
  ScratchDir();
  ~ScratchDir();
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  // The names of the entries in the directory.
  std::vector<std::string> Entries() const;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& data);
bool Exists(const std::string& path);
// The permission bits of a file.
unsigned Mode(const std::string& path);

}  // namespace updatetest
