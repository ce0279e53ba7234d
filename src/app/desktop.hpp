#pragma once

#include <string>

namespace quenderlin::net {
class ExclusiveHTTPServer;
}

namespace quenderlin::app {

enum class TrayOutcome { ended, unavailable };

// The desktop seam: the pairing window and the tray. The Qt desktop implements it; without a
// GUI toolkit the headless desktop does (the code goes to a text file, there is no tray).
class Desktop {
 public:
  virtual ~Desktop() = default;

  // Shows the pairing window on "code" or "info" (anything else counts as "code"). Returns at
  // once; may be called from any thread; does nothing while a window is open.
  virtual void open_pair_window(const std::string& start_tab) = 0;

  // Runs the tray on the calling thread until Quit or a started update; stops the server before
  // returning. Returns TrayOutcome::unavailable at once when there is no tray facility.
  virtual TrayOutcome run_tray(net::ExclusiveHTTPServer& server, int port) = 0;
};

}  // namespace quenderlin::app
