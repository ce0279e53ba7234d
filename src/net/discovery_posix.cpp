#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "net/discovery.hpp"

namespace quenderlin::net {
namespace {

class UdpSocket {
 public:
  UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM, 0)) {}
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_;
};

sockaddr_in ipv4(const char* address, int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  ::inet_pton(AF_INET, address, &addr.sin_addr);
  return addr;
}

void print_line(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

void answer_one(int fd, int http_port, const std::string& hostname) {
  char buffer[DISCOVERY_BUFFER_BYTES];
  sockaddr_in sender{};
  socklen_t sender_len = sizeof sender;
  const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &sender_len);
  if (n < 0 || !is_discovery_request(std::string_view(buffer, static_cast<std::size_t>(n)))) return;
  const std::string reply = discovery_reply(get_local_ip(), http_port, hostname);
  ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<const sockaddr*>(&sender), sender_len);
}

}  // namespace

void run_discovery_server_on(int udp_port, int http_port, const std::string& hostname,
                             const std::function<void(int)>& on_bound) {
  UdpSocket sock;
  const int one = 1;
  const sockaddr_in addr = ipv4("0.0.0.0", udp_port);
  if (sock.fd() < 0 || ::setsockopt(sock.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) != 0 ||
      ::bind(sock.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    print_line(discovery_bind_failure_line(udp_port, std::system_category().message(errno)));
    return;
  }
  if (on_bound) {
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(sock.fd(), reinterpret_cast<sockaddr*>(&bound), &len);
    on_bound(ntohs(bound.sin_port));
  }
  for (;;) answer_one(sock.fd(), http_port, hostname);
}

std::string get_local_ip() {
  UdpSocket sock;
  if (sock.fd() < 0) return "127.0.0.1";
  const sockaddr_in probe = ipv4(LOCAL_IP_PROBE_ADDRESS, LOCAL_IP_PROBE_PORT);
  sockaddr_in local{};
  socklen_t len = sizeof local;
  char text[INET_ADDRSTRLEN] = {};
  if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&probe), sizeof probe) != 0 ||
      ::getsockname(sock.fd(), reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
      ::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text) == nullptr) {
    return "127.0.0.1";
  }
  return text;
}

}  // namespace quenderlin::net
