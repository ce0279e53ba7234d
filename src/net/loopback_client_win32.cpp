/*
 * Opens the loopback connection with Winsock, giving a default Connection when the port, the
 * socket or the connect fails.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdint>

#include "net/loopback_client.hpp"

namespace quenderlin::net {

Connection connect_loopback(int port, int timeout_seconds) {
  if (port <= 0 || port > 65535) return {};
  // Winsock calls fail until the library has been started, so this comes before the socket is
  // made.
  init_sockets();
  // The flag keeps child processes from inheriting the handle.
  const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return {};
  Connection connection(static_cast<std::intptr_t>(s));
  connection.set_timeout_seconds(timeout_seconds);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  // A refused loopback connection fails at once; nothing else is tried.
  if (::connect(s, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) return {};
  return connection;
}

}  // namespace quenderlin::net
