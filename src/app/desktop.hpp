#pragma once

#include <string>

#include "net/server_context.hpp"

namespace quenderlin::net {
class ExclusiveHTTPServer;
}

namespace quenderlin::app {

enum class TrayOutcome { ended, unavailable };

// The desktop seam: the pairing window and the tray. The Qt desktop implements it; without a
// GUI toolkit the headless desktop does (the code goes to a text file, there is no tray).
// The routes see only its pairing-window half.
class Desktop : public net::PairWindowOpener {
 public:
  // Runs the tray on the calling thread until Quit or a started update; stops the server before
  // returning. Returns TrayOutcome::unavailable at once when there is no tray facility.
  virtual TrayOutcome run_tray(net::ExclusiveHTTPServer& server, int port) = 0;
};

}  // namespace quenderlin::app
