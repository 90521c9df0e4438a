/*
 * Relays TCP connections with an added delay, all on one background thread. Start opens the
 * listening socket and a wake pipe and starts the thread; Stop writes to the pipe, joins the
 * thread and closes them. Each round of the loop sends what is due, drops finished or broken
 * links, waits for a socket or the next due time, then reads, and accepts new connections last.
 * Bytes read from one side wait in that direction's queue with the time they may leave. The links
 * belong to the thread alone and need no lock; the connection count is atomic because callers read
 * it.
 */
#include "delay_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <list>
#include <vector>

namespace delay {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes held for one direction before reading from its source pauses.
constexpr size_t kMaxQueued = 8 << 20;
// One read may overshoot the limit above: with one byte less than 8 MiB queued, up to 64 KiB more
// is still taken.
constexpr size_t kReadChunk = 64 << 10;

struct Chunk {
  // Never decreases from one chunk to the next in a queue, so the front chunk is the earliest.
  Clock::time_point due;
  std::string bytes;  // empty: the source closed its side
};

// One direction of a relayed connection.
struct Flow {
  int from = -1;
  int to = -1;
  std::deque<Chunk> queue;
  size_t queued = 0;
  size_t written = 0;  // bytes of the front chunk already passed on
  bool sourceClosed = false;
  bool sinkClosed = false;  // the close was passed on
  bool blocked = false;     // the sink's buffer is full

  bool done() const { return sinkClosed && queue.empty(); }
};

}  // namespace

// Erasing a Link does not close its sockets; whoever removes one closes both first.
struct DelayProxy::Link {
  int client = -1;
  int server = -1;
  Clock::time_point opened;
  Flow up, down;
  bool broken = false;
};

namespace {

void setNoDelay(int fd) {
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectTo(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    // A connect still under way counts as success; if it fails later, a read or send reports it
    // and the link is dropped.
    if (connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) break;
    close(fd);
    fd = -1;
  }
  freeaddrinfo(found);
  if (fd >= 0) setNoDelay(fd);
  return fd;
}

// Passes on every chunk of `f` that is due; false when the sink failed.
bool flush(Flow& f, Clock::time_point now) {
  f.blocked = false;
  while (!f.queue.empty() && f.queue.front().due <= now) {
    Chunk& c = f.queue.front();
    if (c.bytes.empty()) {
      // Closes one direction only, so the other side can still answer.
      shutdown(f.to, SHUT_WR);
      f.sinkClosed = true;
      f.queue.pop_front();
      continue;
    }
    const ssize_t n = send(f.to, c.bytes.data() + f.written, c.bytes.size() - f.written, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        // Makes the relay wait for POLLOUT rather than for the due time, which has already passed
        // and would keep it spinning.
        f.blocked = true;
        return true;
      }
      return false;
    }
    f.written += static_cast<size_t>(n);
    if (f.written < c.bytes.size()) {
      f.blocked = true;
      return true;
    }
    f.queued -= c.bytes.size();
    f.written = 0;
    f.queue.pop_front();
  }
  return true;
}

// Reads what the source of `f` has; false when it failed.
bool take(Flow& f, Clock::time_point due) {
  char buf[kReadChunk];
  const ssize_t n = recv(f.from, buf, sizeof buf, 0);
  if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  if (n == 0) {
    f.sourceClosed = true;
    // The close waits its turn behind the data and is delayed like it. Chunks with data are never
    // empty, so the empty one cannot be mistaken.
    f.queue.push_back({due, {}});
    return true;
  }
  f.queue.push_back({due, std::string(buf, static_cast<size_t>(n))});
  f.queued += static_cast<size_t>(n);
  return true;
}

}  // namespace

DelayProxy::DelayProxy(std::string targetHost, int targetPort, std::chrono::microseconds rtt)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort), rtt_(rtt) {}

DelayProxy::~DelayProxy() { Stop(); }

bool DelayProxy::Start(std::string* error) {
  auto fail = [&](const char* what) {
    if (error != nullptr) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listenFd_ < 0) return fail("socket");
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is still zero here, so the system picks a free one; getsockname then reads it back
  // into `addr`.
  if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0) return fail("bind");
  if (listen(listenFd_, 128) != 0) return fail("listen");
  if (getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return fail("getsockname");
  port_ = ntohs(addr.sin_port);
  if (pipe2(wakeFds_, O_NONBLOCK | O_CLOEXEC) != 0) return fail("pipe");
  thread_ = std::thread([this] { loop(); });
  return true;
}

void DelayProxy::Stop() {
  // Not joinable after a failed Start or an earlier Stop, so the destructor can call this again.
  // The join comes before the closing because the thread still uses the descriptors.
  if (thread_.joinable()) {
    const char stop = 1;
    (void)!write(wakeFds_[1], &stop, 1);
    thread_.join();
  }
  for (int* fd : {&listenFd_, &wakeFds_[0], &wakeFds_[1]}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void DelayProxy::loop() {
  std::list<Link> links;
  relay(links);
  for (Link& l : links) {
    close(l.client);
    close(l.server);
  }
}

void DelayProxy::relay(std::list<Link>& links) {
  const auto half = rtt_ / 2;
  while (true) {
    auto now = Clock::now();
    // Pass on what is due and find the next moment something falls due.
    Clock::time_point next = Clock::time_point::max();
    for (Link& l : links) {
      for (Flow* f : {&l.up, &l.down}) {
        if (!flush(*f, now)) l.broken = true;
        if (!f->blocked && !f->queue.empty()) next = std::min(next, f->queue.front().due);
      }
    }
    // Must run before the pointers in `owners` are gathered. Links accepted later do not move the
    // others, since a list keeps its elements in place.
    links.remove_if([](Link& l) {
      if (!l.broken && !(l.up.done() && l.down.done())) return false;
      close(l.client);
      close(l.server);
      return true;
    });

    std::vector<pollfd> fds{{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    std::vector<std::pair<Link*, Flow*>> owners;  // the flow each further entry reads or writes
    for (Link& l : links) {
      for (Flow* f : {&l.up, &l.down}) {
        if (!f->sourceClosed && f->queued < kMaxQueued) {
          fds.push_back({f->from, POLLIN, 0});
          owners.emplace_back(&l, f);
        }
        if (f->blocked) {
          fds.push_back({f->to, POLLOUT, 0});
          owners.emplace_back(&l, f);
        }
      }
    }
    timespec wait{};
    timespec* waitFor = nullptr;
    if (next != Clock::time_point::max()) {
      // A link that has just broken may leave a time in the past, and ppoll rejects a negative
      // timeout.
      const auto ns = std::max<Clock::duration>(next - now, Clock::duration::zero());
      wait.tv_sec = std::chrono::duration_cast<std::chrono::seconds>(ns).count();
      wait.tv_nsec = (std::chrono::duration_cast<std::chrono::nanoseconds>(ns) % std::chrono::seconds(1)).count();
      waitFor = &wait;
    }
    if (ppoll(fds.data(), fds.size(), waitFor, nullptr) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;  // stopped
    // The wait may have been long; with the old time, chunks would fall due too early.
    now = Clock::now();

    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto [link, flow] = owners[i - 2];
      // POLLOUT entries only end the wait; flush does the sending at the top of the next round.
      // For reads, with a round trip of 20 ms, a chunk read 3 ms after opening is due at 30 ms,
      // and one read at 50 ms is due at 60 ms.
      if (fds[i].events == POLLIN) {
        // Nothing passes before the handshake's round trip is over.
        const auto due = std::max(now, link->opened + rtt_) + half;
        if (!take(*flow, due)) link->broken = true;
      }
    }
    if (fds[0].revents != 0) {
      while (true) {
        const int client = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) break;
        const int server = connectTo(targetHost_, targetPort_);
        if (server < 0) {
          close(client);
          continue;
        }
        setNoDelay(client);
        ++accepted_;
        Link& l = links.emplace_back();
        l.client = client;
        l.server = server;
        l.opened = now;
        l.up.from = client;
        l.up.to = server;
        l.down.from = server;
        l.down.to = client;
      }
    }
  }
}

}  // namespace delay
