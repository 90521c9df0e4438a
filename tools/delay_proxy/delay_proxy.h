#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <list>
#include <string>
#include <thread>

namespace delay {

// A TCP relay on a loopback port that stands for a network with a round-trip
// time: every chunk read from either side is passed on half a round trip
// later, in order, and a new connection passes nothing before one round trip
// has gone by (the TCP handshake of a real network). Bandwidth is not limited.
// Benchmark use only.
class DelayProxy {
 public:
  DelayProxy(std::string targetHost, int targetPort, std::chrono::microseconds rtt);
  ~DelayProxy();
  DelayProxy(const DelayProxy&) = delete;
  DelayProxy& operator=(const DelayProxy&) = delete;

  // Binds 127.0.0.1 on a free port and relays on a background thread; false
  // (with the reason in `error`) when the port cannot be opened.
  bool Start(std::string* error = nullptr);
  void Stop();

  int Port() const { return port_; }
  // Connections accepted since the start or the last reset.
  size_t ConnectionCount() const { return accepted_.load(); }
  void ResetCount() { accepted_ = 0; }

 private:
  struct Link;
  void loop();
  void relay(std::list<Link>& links);

  std::string targetHost_;
  int targetPort_;
  std::chrono::microseconds rtt_;
  int listenFd_ = -1;
  int wakeFds_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<size_t> accepted_{0};
  std::thread thread_;
};

}  // namespace delay
