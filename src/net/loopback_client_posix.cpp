/*
 * Opens the loopback connection with POSIX sockets, giving a default Connection on each failure.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

#include "net/loopback_client.hpp"

namespace quenderlin::net {

Connection connect_loopback(int port, int timeout_seconds) {
  // Checked before the 16-bit cast below, which would turn 65616 into port 80.
  if (port <= 0 || port > 65535) return {};
  // SOCK_CLOEXEC keeps the descriptor out of programs started by exec.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  Connection connection(fd);
  connection.set_timeout_seconds(timeout_seconds);  // SO_SNDTIMEO bounds connect() too
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return {};
  return connection;
}

}  // namespace quenderlin::net
