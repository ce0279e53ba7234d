#pragma once

// The notification-area icon and its menu, run on the GUI (main) thread.
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "app/desktop.hpp"

namespace quenderlin::net {
class ExclusiveHTTPServer;
}
namespace quenderlin::system {
class UpdateSlot;
}

namespace quenderlin::ui {

// The texts of the menu's rows that depend on state.
QString tray_header_text(int port);
QString update_row_text(const std::optional<std::string>& version);

struct TrayDeps {
  system::UpdateSlot& updates;
  std::function<void(const std::string& tab)> open_pair_window;
};

// Shows the icon and runs the GUI loop until Quit or a started update, which stop the control
// server first. Unavailable at once when the desktop has no notification area.
app::TrayOutcome run_tray(const TrayDeps& deps, net::ExclusiveHTTPServer& server, int port);

}  // namespace quenderlin::ui
