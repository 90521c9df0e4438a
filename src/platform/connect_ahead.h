#pragma once

#include <chrono>
#include <cstdint>

// TCP connections opened before the HTTP library asks for them, so that their
// set-up overlaps other work. The library is then handed the connected socket.
namespace platform {

// A socket as the operating system numbers it; kNoSocket for none.
using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kNoSocket = -1;

// Whether this platform opens connections ahead; where it does not, the
// functions below return kNoSocket and Failed.
bool CanConnectAhead();

// A new socket of the given family, type and protocol (what socket(2) takes).
SocketHandle OpenSocket(int family, int type, int protocol);

// A new socket whose connection to `address` (`length` bytes of a sockaddr)
// has started without waiting for it; kNoSocket when it cannot start.
SocketHandle StartConnect(int family, int type, int protocol, const void* address, unsigned length);

enum class ConnectState { Connected, Pending, Failed };

// Waits up to `wait` for a connection started by StartConnect to be set up.
ConnectState WaitConnected(SocketHandle socket, std::chrono::milliseconds wait);

void CloseSocket(SocketHandle socket);

}  // namespace platform
