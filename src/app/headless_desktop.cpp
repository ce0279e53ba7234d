#include "app/headless_desktop.hpp"

namespace quenderlin::app {

HeadlessDesktop::HeadlessDesktop(security::Pairing& pairing, std::filesystem::path config_dir)
    : pairing_(pairing), config_dir_(std::move(config_dir)) {}

void HeadlessDesktop::open_pair_window(const std::string&) {}

TrayOutcome HeadlessDesktop::run_tray(net::ExclusiveHTTPServer&, int) { return TrayOutcome::unavailable; }

}  // namespace quenderlin::app
