/*
 * Starts connections on non-blocking sockets and learns their outcome later. StartConnect returns
 * a descriptor that may still be connecting, WaitConnected polls it, and the descriptor stays open
 * even after Failed until CloseSocket.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/connect_ahead.h"

namespace platform {

bool CanConnectAhead() { return true; }

SocketHandle OpenSocket(int family, int type, int protocol) {
  const int fd = socket(family, type | SOCK_CLOEXEC, protocol);
  return fd < 0 ? kNoSocket : fd;
}

SocketHandle StartConnect(int family, int type, int protocol, const void* address, unsigned length) {
  const int fd = socket(family, type | SOCK_NONBLOCK | SOCK_CLOEXEC, protocol);
  if (fd < 0) return kNoSocket;
  // A non-blocking connect normally reports EINPROGRESS; another error means it never started, so
  // the descriptor is closed here.
  if (connect(fd, static_cast<const sockaddr*>(address), length) != 0 && errno != EINPROGRESS) {
    close(fd);
    return kNoSocket;
  }
  return fd;
}

ConnectState WaitConnected(SocketHandle socket, std::chrono::milliseconds wait) {
  pollfd p{static_cast<int>(socket), POLLOUT, 0};
  const int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready == 0 || (ready < 0 && errno == EINTR)) return ConnectState::Pending;
  if (ready < 0) return ConnectState::Failed;
  int error = 0;
  socklen_t len = sizeof error;
  // A refused connection also makes poll return ready; SO_ERROR tells it from success, 0 meaning
  // connected.
  if (getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
    return ConnectState::Failed;
  }
  return ConnectState::Connected;
}

void CloseSocket(SocketHandle socket) {
  if (socket != kNoSocket) close(static_cast<int>(socket));
}

}  // namespace platform
