#pragma once

#include <string>

namespace quenderlin::net {

inline constexpr int DISCOVERY_PORT = 8767;

// Answers discovery datagrams on DISCOVERY_PORT with this computer's address, the control port
// and the host name. Runs until the process ends; prints one line and returns when it cannot bind.
void run_discovery_server(int port, const std::string& hostname);

// The local IPv4 address that a LAN peer would reach; "127.0.0.1" when there is no route.
std::string get_local_ip();

}  // namespace quenderlin::net
