#include "platform/connect_ahead.h"

// Connections are not opened ahead on Windows: the HTTP library opens each
// one itself when a request needs it.
namespace platform {

bool CanConnectAhead() { return false; }

SocketHandle OpenSocket(int, int, int) { return kNoSocket; }

SocketHandle StartConnect(int, int, int, const void*, unsigned) { return kNoSocket; }

ConnectState WaitConnected(SocketHandle, std::chrono::milliseconds) { return ConnectState::Failed; }

void CloseSocket(SocketHandle) {}

}  // namespace platform
