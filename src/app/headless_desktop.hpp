#pragma once

#include <filesystem>

#include "app/desktop.hpp"

namespace quenderlin::security {
class Pairing;
}

namespace quenderlin::app {

// The desktop of a system without a GUI toolkit or display: the pairing code goes to a text
// file that is opened with the desktop's default application, and there is no tray.
class HeadlessDesktop : public Desktop {
 public:
  HeadlessDesktop(security::Pairing& pairing, std::filesystem::path config_dir);
  void open_pair_window(const std::string& start_tab) override;
  TrayOutcome run_tray(net::ExclusiveHTTPServer& server, int port) override;

 private:
  security::Pairing& pairing_;
  std::filesystem::path config_dir_;
};

}  // namespace quenderlin::app
