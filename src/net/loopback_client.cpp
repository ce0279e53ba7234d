/*
 * Performs a single request and answer exchange, relying on the peer to close the connection as
 * the end mark.
 */
#include "net/loopback_client.hpp"

namespace quenderlin::net {

std::string exchange_on_loopback(int port, std::string_view request, int timeout_seconds) {
  Connection connection = connect_loopback(port, timeout_seconds);
  if (!connection.is_open() || !connection.write_all(request)) return {};
  std::string answer;
  char buffer[4096];
  for (;;) {
    const long n = connection.read_some(buffer, sizeof buffer);
    // A failed read discards what has already arrived, so a partial answer is never returned.
    if (n < 0) return {};
    if (n == 0) return answer;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace quenderlin::net
