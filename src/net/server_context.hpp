#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/clock.hpp"

namespace quenderlin::security {
class Pairing;
class NonceGuard;
}  // namespace quenderlin::security
namespace quenderlin::input {
class Injector;
}
namespace quenderlin::app {
class Desktop;
}

namespace quenderlin::net {

class RequestPairGate;

// Everything a connection handler needs, fixed before the first connection and shared by all.
// The referenced objects belong to main and live until the process ends.
struct ServerContext {
  std::string secret;                       // 64 hexadecimal digits
  std::vector<std::uint8_t> transport_key;  // derived from the secret when the server is made
  std::string hostname;
  security::Pairing& pairing;
  security::NonceGuard& nonces;
  input::Injector& injector;
  app::Desktop& desktop;
  RequestPairGate& request_pair_gate;
  std::function<std::int64_t()> now_ms = wall_ms;
};

}  // namespace quenderlin::net
