// The few socket calls the loopback test servers make: POSIX sockets natively
// (loopback_socket_posix.cpp), Winsock inside the Windows test exes (loopback_socket_win.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korvel::test {

using SocketHandle = std::intptr_t;
constexpr SocketHandle NO_SOCKET = -1;

struct Listener {
  SocketHandle socket = NO_SOCKET;
  std::uint16_t port = 0;  // the port the system picked on 127.0.0.1
};

// Listens on 127.0.0.1 at a port of the system's choice.
std::optional<Listener> listen_loopback();

// True when the socket has something to read (or a connection to accept) within the bound.
bool wait_readable(SocketHandle socket, int bound_ms);

// The accepted connection, NO_SOCKET on failure.
SocketHandle accept_connection(SocketHandle listener);

// Bytes read (> 0), 0 when the peer closed, < 0 on an error.
long receive_some(SocketHandle socket, char* buffer, std::size_t size);

bool send_all(SocketHandle socket, std::string_view bytes);

void close_socket(SocketHandle socket);

}  // namespace korvel::test
