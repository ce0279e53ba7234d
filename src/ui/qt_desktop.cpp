#include "app/headless_desktop.hpp"
#include "ui/qt_desktop_impl.hpp"

namespace quenderlin::ui {

// Until the tray and the window exist, the Qt desktop behaves as the headless one.
std::unique_ptr<app::Desktop> make_qt_desktop(const app::ProcessInfo& info, security::Pairing& pairing) {
  return std::make_unique<app::HeadlessDesktop>(pairing, info.config_dir);
}

}  // namespace quenderlin::ui
