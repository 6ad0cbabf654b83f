/*
 * Implements the loopback socket calls on Winsock. Only listen_loopback starts the library, so it
 * has to come before the other calls that use a socket. Socket values are converted between SOCKET
 * and SocketHandle at each call.
 */
#include "support/loopback_socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mutex>

namespace korvel::test {
namespace {

void start_winsock() {
  static std::once_flag once;
  // Once per process, even when several threads open their first server together; the library then
  // stays loaded until the process ends.
  std::call_once(once, [] {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

// SOCKET is unsigned and SocketHandle signed, so the value passes through a cast both ways.
SOCKET raw(SocketHandle s) { return static_cast<SOCKET>(s); }

}  // namespace

std::optional<Listener> listen_loopback() {
  start_winsock();
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return std::nullopt;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  int len = sizeof(addr);
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(s, 16) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::closesocket(s);
    return std::nullopt;
  }
  return Listener{static_cast<SocketHandle>(s), ntohs(addr.sin_port)};
}

bool wait_readable(SocketHandle socket, int bound_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(raw(socket), &set);
  // The bound is split into seconds and microseconds: 20 ms gives 0 and 20000, 1500 ms gives 1 and
  // 500000.
  timeval tv{bound_ms / 1000, (bound_ms % 1000) * 1000};
  // Winsock ignores the first argument. A timeout gives 0 and an error a negative value, so both
  // read as not readable.
  return ::select(0, &set, nullptr, nullptr, &tv) > 0;
}

SocketHandle accept_connection(SocketHandle listener) {
  const SOCKET c = ::accept(raw(listener), nullptr, nullptr);
  return c == INVALID_SOCKET ? NO_SOCKET : static_cast<SocketHandle>(c);
}

long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  return ::recv(raw(socket), buffer, static_cast<int>(size), 0);
}

bool send_all(SocketHandle socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // Windows has no SIGPIPE, so no flag is needed: a closed peer shows as an error return. A
    // partial send goes round again with the rest.
    const int n = ::send(raw(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void close_socket(SocketHandle socket) {
  if (socket != NO_SOCKET) ::closesocket(raw(socket));
}

}  // namespace korvel::test
