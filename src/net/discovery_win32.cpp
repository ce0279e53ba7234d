#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "net/discovery.hpp"
#include "net/socket.hpp"

namespace quenderlin::net {
namespace {

// Not inherited by a started program (an installer).
class UdpSocket {
 public:
  UdpSocket()
      : s_((init_sockets(), ::WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT))) {}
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

std::optional<std::string> dotted(IN_ADDR addr) {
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

// The IPv4 address table (every interface's addresses with their index and mask); empty when
// the system does not give it.
std::vector<MIB_IPADDRROW> address_table() {
  ULONG size = 0;
  if (::GetIpAddrTable(nullptr, &size, FALSE) != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::vector<unsigned char> buffer(size);
  auto* table = reinterpret_cast<MIB_IPADDRTABLE*>(buffer.data());
  if (::GetIpAddrTable(table, &size, FALSE) != NO_ERROR) return {};
  return std::vector<MIB_IPADDRROW>(table->table, table->table + table->dwNumEntries);
}

// IP_PKTINFO gives the datagram's destination and the receiving interface. The destination is
// our address for a unicast query; for a broadcast it is not, and the interface's address on the
// sender's network (else its first) stands for it.
std::optional<std::string> arrival_address(const IN_PKTINFO& info, const sockaddr_in& sender) {
  const std::vector<MIB_IPADDRROW> table = address_table();
  for (const MIB_IPADDRROW& row : table) {
    if (row.dwAddr == info.ipi_addr.s_addr) return dotted(info.ipi_addr);
  }
  std::optional<IN_ADDR> first;
  for (const MIB_IPADDRROW& row : table) {
    if (row.dwIndex != info.ipi_ifindex) continue;
    IN_ADDR addr{};
    addr.s_addr = row.dwAddr;
    if ((row.dwAddr & row.dwMask) == (sender.sin_addr.s_addr & row.dwMask)) return dotted(addr);
    if (!first) first = addr;
  }
  if (first) return dotted(*first);
  return std::nullopt;
}

LPFN_WSARECVMSG find_recvmsg(SOCKET s) {
  GUID guid = WSAID_WSARECVMSG;
  LPFN_WSARECVMSG fn = nullptr;
  DWORD bytes = 0;
  if (::WSAIoctl(s, SIO_GET_EXTENSION_FUNCTION_POINTER, &guid, sizeof guid, &fn, sizeof fn, &bytes, nullptr, nullptr) !=
      0) {
    return nullptr;
  }
  return fn;
}

void answer_one(SOCKET s, LPFN_WSARECVMSG recv_msg, ReplyBudget& budget, int http_port, const std::string& hostname) {
  char buffer[DISCOVERY_BUFFER_BYTES];
  char control[WSA_CMSG_SPACE(sizeof(IN_PKTINFO))] = {};
  sockaddr_in sender{};
  int n = SOCKET_ERROR;
  std::optional<IN_PKTINFO> info;
  if (recv_msg != nullptr) {
    WSABUF data{sizeof buffer, buffer};
    WSAMSG msg{};
    msg.name = reinterpret_cast<sockaddr*>(&sender);
    msg.namelen = sizeof sender;
    msg.lpBuffers = &data;
    msg.dwBufferCount = 1;
    msg.Control = WSABUF{sizeof control, control};
    DWORD received = 0;
    const int rc = recv_msg(s, &msg, &received, nullptr, nullptr);
    // A longer datagram fills the buffer with its start and reports WSAEMSGSIZE: read it as cut.
    if (rc == 0 || ::WSAGetLastError() == WSAEMSGSIZE) {
      n = rc == 0 ? static_cast<int>(received) : static_cast<int>(sizeof buffer);
      for (WSACMSGHDR* c = WSA_CMSG_FIRSTHDR(&msg); c != nullptr; c = WSA_CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
          info.emplace();
          std::memcpy(&*info, WSA_CMSG_DATA(c), sizeof *info);
        }
      }
    }
  } else {
    int sender_len = sizeof sender;
    n = ::recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &sender_len);
    if (n < 0 && ::WSAGetLastError() == WSAEMSGSIZE) n = static_cast<int>(sizeof buffer);
  }
  if (n < 0) return;
  const std::string_view payload(buffer, static_cast<std::size_t>(n));
  if (!is_discovery_request(payload) || !budget.take(ntohl(sender.sin_addr.s_addr))) return;
  // The address table is read only for a request that is answered.
  const auto reply =
      answer_datagram(payload, info ? arrival_address(*info, sender) : std::nullopt, http_port, hostname);
  if (!reply) return;
  ::sendto(s, reply->data(), static_cast<int>(reply->size()), 0, reinterpret_cast<const sockaddr*>(&sender),
           sizeof sender);
}

}  // namespace

// Exclusive use: no other socket can bind the port beside the responder, whatever it asks for.
void run_discovery_server_on(int udp_port, int http_port, const std::string& hostname,
                             const std::function<void(int)>& on_bound) {
  UdpSocket sock;
  const BOOL one = TRUE;
  const sockaddr_in addr = ipv4("0.0.0.0", udp_port);
  if (sock.get() == INVALID_SOCKET ||
      ::setsockopt(sock.get(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&one), sizeof one) != 0 ||
      ::bind(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    print_line(discovery_bind_failure_line(udp_port, std::system_category().message(::WSAGetLastError())));
    return;
  }
  const DWORD on = 1;
  const bool with_info =
      ::setsockopt(sock.get(), IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on) == 0;
  const LPFN_WSARECVMSG recv_msg = with_info ? find_recvmsg(sock.get()) : nullptr;
  if (on_bound) {
    sockaddr_in bound{};
    int len = sizeof bound;
    ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&bound), &len);
    on_bound(ntohs(bound.sin_port));
  }
  ReplyBudget budget;
  for (;;) answer_one(sock.get(), recv_msg, budget, http_port, hostname);
}

std::string get_local_ip() {
  UdpSocket sock;
  if (sock.get() == INVALID_SOCKET) return "127.0.0.1";
  const sockaddr_in probe = ipv4(LOCAL_IP_PROBE_ADDRESS, LOCAL_IP_PROBE_PORT);
  sockaddr_in local{};
  int len = sizeof local;
  if (::connect(sock.get(), reinterpret_cast<const sockaddr*>(&probe), sizeof probe) != 0 ||
      ::getsockname(sock.get(), reinterpret_cast<sockaddr*>(&local), &len) != 0) {
    return "127.0.0.1";
  }
  return dotted(local.sin_addr).value_or("127.0.0.1");
}

// The address table's rows of connected adapters; loopback ones are left out by
// order_lan_addresses.
std::vector<std::string> interface_addresses() {
  std::vector<std::string> out;
  for (const MIB_IPADDRROW& row : address_table()) {
    if (row.wType & (MIB_IPADDR_DISCONNECTED | MIB_IPADDR_DELETED)) continue;
    IN_ADDR addr{};
    addr.s_addr = row.dwAddr;
    if (const auto text = dotted(addr)) out.push_back(*text);
  }
  return out;
}

}  // namespace quenderlin::net
