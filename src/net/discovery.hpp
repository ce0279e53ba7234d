#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace quenderlin::net {

inline constexpr int DISCOVERY_PORT = 8767;
inline constexpr const char* DISCOVERY_MAGIC = "QUENDERLIN_DISCOVER";
inline constexpr const char* DISCOVERY_RESPONSE = "QUENDERLIN_SERVER";
inline constexpr std::size_t DISCOVERY_BUFFER_BYTES = 1024;

// A public resolver's address: connecting a UDP socket to it sends nothing, it only makes the
// system pick the route and with it the local address that get_local_ip reports.
inline constexpr const char* LOCAL_IP_PROBE_ADDRESS = "8.8.8.8";
inline constexpr int LOCAL_IP_PROBE_PORT = 80;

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

// The line printed when the responder cannot bind.
std::string discovery_bind_failure_line(int udp_port, const std::string& reason);

}  // namespace quenderlin::net
