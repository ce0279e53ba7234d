#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "security/transport.hpp"

namespace quenderlin::security {
class Pairing;
class NonceGuard;
}  // namespace quenderlin::security
namespace quenderlin::input {
class Injector;
}

namespace quenderlin::net {

class RequestPairGate;

// Who asked for the pairing window: the user at this computer (a tray row, a second start of
// the program) or a phone on the network.
enum class PairWindowOrigin { user, phone };

// What the routes need of the desktop: showing the pairing window.
class PairWindowOpener {
 public:
  virtual ~PairWindowOpener() = default;

  // Shows the pairing window on "code" or "info" (anything else counts as "code"). Returns at
  // once; may be called from any thread; does nothing while a window is open.
  virtual void open_pair_window(const std::string& start_tab, PairWindowOrigin origin) = 0;
};

// Everything a connection handler needs, fixed before the first connection and shared by all.
// The referenced objects belong to main and live until the process ends.
struct ServerContext {
  std::string secret;                       // 64 hexadecimal digits
  std::vector<std::uint8_t> transport_key;  // derived from the secret when the server is made
  std::string hostname;
  security::Pairing& pairing;
  security::NonceGuard& nonces;
  input::Injector& injector;
  PairWindowOpener& pair_window;
  RequestPairGate& request_pair_gate;
  std::function<std::int64_t()> now_ms = base::wall_ms;  // the wall clock of every route
  security::SessionKeys keys{secret};                    // the secret's keys, made ready once
};

}  // namespace quenderlin::net
