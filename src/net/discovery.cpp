#include "net/discovery.hpp"

namespace quenderlin::net {

void run_discovery_server(int, const std::string&) {}

std::string get_local_ip() { return "127.0.0.1"; }

}  // namespace quenderlin::net
