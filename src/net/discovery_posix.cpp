#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "net/discovery.hpp"

namespace quenderlin::net {
namespace {

// Close-on-exec from creation, so a program started meanwhile (an installer) never inherits it.
class UdpSocket {
 public:
  UdpSocket() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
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

std::optional<std::string> dotted(in_addr addr) {
  char text[INET_ADDRSTRLEN] = {};
  if (addr.s_addr == htonl(INADDR_ANY) || ::inet_ntop(AF_INET, &addr, text, sizeof text) == nullptr) {
    return std::nullopt;
  }
  return std::string(text);
}

void print_line(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
}

// The local address a datagram came in on: for a broadcast too, IP_PKTINFO's ipi_spec_dst is the
// address of the receiving interface that a reply would leave from.
std::optional<std::string> arrival_address(msghdr& msg) {
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
      in_pktinfo info{};
      std::memcpy(&info, CMSG_DATA(c), sizeof info);
      return dotted(info.ipi_spec_dst);
    }
  }
  return std::nullopt;
}

void answer_one(int fd, ReplyBudget& budget, int http_port, const std::string& hostname) {
  char buffer[DISCOVERY_BUFFER_BYTES];
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))];
  sockaddr_in sender{};
  iovec iov{buffer, sizeof buffer};
  msghdr msg{};
  msg.msg_name = &sender;
  msg.msg_namelen = sizeof sender;
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(fd, &msg, 0);
  if (n < 0) return;
  const std::string_view payload(buffer, static_cast<std::size_t>(n));
  if (!is_discovery_request(payload) || !budget.take(ntohl(sender.sin_addr.s_addr))) return;
  const auto reply = answer_datagram(payload, arrival_address(msg), http_port, hostname);
  if (!reply) return;
  ::sendto(fd, reply->data(), reply->size(), 0, reinterpret_cast<const sockaddr*>(&sender), msg.msg_namelen);
}

}  // namespace

// No address reuse: while the responder holds the port, no other socket can bind it beside it
// (and receive the phones' queries).
void run_discovery_server_on(int udp_port, int http_port, const std::string& hostname,
                             const std::function<void(int)>& on_bound) {
  UdpSocket sock;
  const sockaddr_in addr = ipv4("0.0.0.0", udp_port);
  if (sock.fd() < 0 || ::bind(sock.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    print_line(discovery_bind_failure_line(udp_port, std::system_category().message(errno)));
    return;
  }
  const int one = 1;
  ::setsockopt(sock.fd(), IPPROTO_IP, IP_PKTINFO, &one, sizeof one);  // without it: get_local_ip
  if (on_bound) {
    sockaddr_in bound{};
    socklen_t len = sizeof bound;
    ::getsockname(sock.fd(), reinterpret_cast<sockaddr*>(&bound), &len);
    on_bound(ntohs(bound.sin_port));
  }
  ReplyBudget budget;
  for (;;) answer_one(sock.fd(), budget, http_port, hostname);
}

std::string get_local_ip() {
  UdpSocket sock;
  if (sock.fd() < 0) return "127.0.0.1";
  const sockaddr_in probe = ipv4(LOCAL_IP_PROBE_ADDRESS, LOCAL_IP_PROBE_PORT);
  sockaddr_in local{};
  socklen_t len = sizeof local;
  if (::connect(sock.fd(), reinterpret_cast<const sockaddr*>(&probe), sizeof probe) != 0 ||
      ::getsockname(sock.fd(), reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    return "127.0.0.1";
  }
  return dotted(local.sin_addr).value_or("127.0.0.1");
}

std::vector<std::string> interface_addresses() {
  std::vector<std::string> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
    const unsigned flags = i->ifa_flags;
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET || !(flags & IFF_UP) || !(flags & IFF_RUNNING) ||
        (flags & (IFF_LOOPBACK | IFF_POINTOPOINT))) {
      continue;
    }
    sockaddr_in addr{};
    std::memcpy(&addr, i->ifa_addr, sizeof addr);
    if (const auto text = dotted(addr.sin_addr)) out.push_back(*text);
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace quenderlin::net
