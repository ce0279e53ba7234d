#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/clock.hpp"

namespace quenderlin::net {

inline constexpr int DISCOVERY_PORT = 8767;
inline constexpr const char* DISCOVERY_MAGIC = "QUENDERLIN_DISCOVER";
inline constexpr const char* DISCOVERY_RESPONSE = "QUENDERLIN_SERVER";
inline constexpr std::size_t DISCOVERY_BUFFER_BYTES = 1024;

// A public resolver's address: connecting a UDP socket to it sends nothing, it only makes the
// system pick the route and with it the local address that get_local_ip reports.
inline constexpr const char* LOCAL_IP_PROBE_ADDRESS = "8.8.8.8";
inline constexpr int LOCAL_IP_PROBE_PORT = 80;

// Replies a second to all senders together, on average and at most in one burst: far beyond what
// the phones of one network ask, and too few for the responder to be worth a spoofed flood (200
// replies of at most DISCOVERY_REPLY_ROOM bytes a second).
inline constexpr double DISCOVERY_REPLIES_PER_SECOND = 200.0;
inline constexpr double DISCOVERY_REPLY_BURST = 200.0;
// Replies a second to one sender address, and its burst: a phone asks a few times in a row. So a
// flood from one address takes 5 of the 200, and the other phones are answered.
inline constexpr double DISCOVERY_SOURCE_REPLIES_PER_SECOND = 5.0;
inline constexpr double DISCOVERY_SOURCE_REPLY_BURST = 10.0;
// Senders whose buckets are kept; when they are all busy, every bucket starts afresh.
inline constexpr std::size_t DISCOVERY_SOURCES_KEPT = 4096;

// A reply is never larger than the query that asked for it, except that every query may have
// this much: the tag, any IPv4 address and port, and a host name of at least 24 bytes. A longer
// host name is cut (at a character boundary) unless the query brings the room for it; a phone
// pads its query with white space, which the match strips. So a spoofed query never gets back
// more than 64 bytes for its 19, whatever the host name.
inline constexpr std::size_t DISCOVERY_REPLY_ROOM = 64;

// A token bucket over a monotonic clock: take() spends one reply, or refuses when none is left.
class ReplyBucket {
 public:
  explicit ReplyBucket(base::SecondsClock clock = base::steady_seconds, double rate = DISCOVERY_REPLIES_PER_SECOND,
                       double burst = DISCOVERY_REPLY_BURST);
  bool take();
  // Whether take() would give a reply now, without spending it.
  bool has_token();
  // Whether the bucket is back to its whole burst (its sender has been quiet).
  bool full();

 private:
  void refill();

  base::SecondsClock clock_;
  double rate_;
  double burst_;
  double tokens_;
  double last_;
};

// The replies of the responder: a bucket for each sender address (IPv4, host byte order) and one
// for all of them together. take() spends one of each, or neither.
class ReplyBudget {
 public:
  explicit ReplyBudget(base::SecondsClock clock = base::steady_seconds);
  bool take(std::uint32_t sender);

 private:
  base::SecondsClock clock_;
  ReplyBucket total_;
  std::unordered_map<std::uint32_t, ReplyBucket> senders_;
};

// Answers discovery datagrams on DISCOVERY_PORT with this computer's address, the control port
// and the host name. Runs until the process ends; prints one line and returns when it cannot bind.
void run_discovery_server(int port, const std::string& hostname);

// The same on any UDP port; on_bound, when set, gets the bound port before the first receive.
void run_discovery_server_on(int udp_port, int http_port, const std::string& hostname,
                             const std::function<void(int)>& on_bound);

// The local IPv4 address that a LAN peer would reach; "127.0.0.1" when there is no route.
std::string get_local_ip();

// True when the payload, decoded as strict UTF-8 and stripped of white space (ASCII and Unicode)
// at both ends, is exactly DISCOVERY_MAGIC.
bool is_discovery_request(std::string_view payload);

// "QUENDERLIN_SERVER:{ip}:{port}:{hostname}", with no terminator.
std::string discovery_reply(const std::string& ip, int port, const std::string& hostname);

// The reply to a datagram that asked for it, cut to what a query of query_size bytes allows.
std::string discovery_reply_for(const std::string& ip, int port, const std::string& hostname, std::size_t query_size);

// The reply to a received datagram, or nothing for one that is not a request. local_ip is the
// address the datagram arrived at, when the system said so; get_local_ip otherwise.
std::optional<std::string> answer_datagram(std::string_view payload, const std::optional<std::string>& local_ip,
                                           int http_port, const std::string& hostname);

// The IPv4 addresses a LAN peer may reach this computer at: get_local_ip's first, then those of
// every other interface that is up and not a loopback or point-to-point link, without repeats.
std::vector<std::string> lan_addresses();

// The IPv4 addresses of the interfaces that are up and running, not loopback or point-to-point
// (on Windows: of the connected adapters), in the system's order.
std::vector<std::string> interface_addresses();

// lan_addresses from given parts: the first address, then the interfaces' (loopback ones and
// "127.0.0.1" left out unless nothing else is left).
std::vector<std::string> order_lan_addresses(const std::string& first, const std::vector<std::string>& interfaces);

// The line printed when the responder cannot bind.
std::string discovery_bind_failure_line(int udp_port, const std::string& reason);

}  // namespace quenderlin::net
