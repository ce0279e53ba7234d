#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <system_error>

#include "net/discovery.hpp"
#include "net/socket.hpp"

namespace quenderlin::net {
namespace {

class UdpSocket {
 public:
  UdpSocket() : s_((init_sockets(), ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP))) {}
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket() {
    if (s_ != INVALID_SOCKET) ::closesocket(s_);
  }
  SOCKET get() const { return s_; }

 private:
  SOCKET s_;
};

sockaddr_in ipv4(const char* address, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<u_short>(port));
  ::inet_pton(AF_INET, address, &addr.sin_addr);
  return addr;
}

void print_line(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void answer_one(SOCKET s, int http_port, const std::string& hostname) {
  char buffer[DISCOVERY_BUFFER_BYTES];
  sockaddr_in sender{};
  int sender_len = sizeof sender;
  int n = ::recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &sender_len);
  // A longer datagram fills the buffer with its start and reports WSAEMSGSIZE: read it as cut.
  if (n < 0 && ::WSAGetLastError() == WSAEMSGSIZE) n = static_cast<int>(sizeof buffer);
  if (n < 0 || !is_discovery_request(std::string_view(buffer, static_cast<std::size_t>(n)))) return;
  const std::string reply = discovery_reply(get_local_ip(), http_port, hostname);
  ::sendto(s, reply.data(), static_cast<int>(reply.size()), 0, reinterpret_cast<const sockaddr*>(&sender), sender_len);
}

}  // namespace

void run_discovery_server_on(int udp_port, int http_port, const std::string& hostname,
                             const std::function<void(int)>& on_bound) {
  UdpSocket sock;
  const BOOL one = TRUE;
  const sockaddr_in addr = ipv4("0.0.0.0", udp_port);
  if (sock.get() == INVALID_SOCKET ||
      ::setsockopt(sock.get(), SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&one), sizeof one) != 0 ||
      ::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    print_line(discovery_bind_failure_line(udp_port, std::system_category().message(::WSAGetLastError())));
    return;
  }
  if (on_bound) {
    sockaddr_in bound{};
    int len = sizeof bound;
    ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&bound), &len);
    on_bound(ntohs(bound.sin_port));
  }
  for (;;) answer_one(sock.get(), http_port, hostname);
}

std::string get_local_ip() {
  UdpSocket sock;
  if (sock.get() == INVALID_SOCKET) return "127.0.0.1";
  const sockaddr_in probe = ipv4(LOCAL_IP_PROBE_ADDRESS, LOCAL_IP_PROBE_PORT);
  sockaddr_in local{};
  int len = sizeof local;
  char text[INET_ADDRSTRLEN] = {};
  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&probe), sizeof probe) != 0 ||
      ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
      ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) {
    return "127.0.0.1";
  }
  return text;
}

}  // namespace quenderlin::net
