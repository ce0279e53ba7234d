#pragma once

#include <string>
#include <string_view>

#include "net/socket.hpp"

namespace quenderlin::net {

// A connection to 127.0.0.1:port with the given read and write time-out; closed (is_open() false)
// when nothing accepts there.
Connection connect_loopback(int port, int timeout_seconds);

// Sends one request on a fresh loopback connection and reads the answer to its end; empty when
// the connection or the exchange fails. For the program's own processes talking to each other.
std::string exchange_on_loopback(int port, std::string_view request, int timeout_seconds);

}  // namespace quenderlin::net
