/*
 * Implements the loopback socket calls on POSIX, with file descriptors carried in SocketHandle.
 * listen_loopback makes the socket that wait_readable and accept_connection then work on; accepted
 * connections are read, written and closed through the rest.
 */
#include "support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvel::test {

std::optional<Listener> listen_loopback() {
  // Close-on-exec keeps programs started by a test from inheriting the socket and holding the port
  // open.
  const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return std::nullopt;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof(addr);
  // Port 0 asks the system for a free one, so the number is known only after bind, when
  // getsockname writes it into addr.
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(s, 16) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ::close(s);
    return std::nullopt;
  }
  return Listener{s, ntohs(addr.sin_port)};
}

bool wait_readable(SocketHandle socket, int bound_ms) {
  pollfd p{static_cast<int>(socket), POLLIN, 0};
  // A hang-up or socket error counts as readable too; the next read then reports it.
  return ::poll(&p, 1, bound_ms) > 0;
}

SocketHandle accept_connection(SocketHandle listener) {
  const int c = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  return c < 0 ? NO_SOCKET : c;
}

long receive_some(SocketHandle socket, char* buffer, std::size_t size) {
  return static_cast<long>(::recv(static_cast<int>(socket), buffer, size, 0));
}

bool send_all(SocketHandle socket, std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE would
    // end the test process. One send may take only part, hence the loop.
    const ssize_t n = ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void close_socket(SocketHandle socket) {
  if (socket != NO_SOCKET) ::close(static_cast<int>(socket));
}

}  // namespace korvel::test
