// The desktop plugin's one exported symbol: the executable loads this module only when a display
// can be opened, so that a session without one never maps the GUI toolkit.
#include "app/desktop_session.hpp"
#include "ui/desktop/qt_desktop.hpp"

extern "C" __attribute__((visibility("default"))) quenderlin::app::DesktopSession* quenderlin_start_desktop(
    int* argc, char** argv, const quenderlin::app::ProcessInfo* info, quenderlin::security::Pairing* pairing,
    quenderlin::system::UpdateSlot* updates) {
  return quenderlin::ui::start_qt_desktop(*argc, argv, *info, *pairing, *updates).release();
}

// Checks that the entry matches the type that the executable expects.
[[maybe_unused]] static constexpr quenderlin::app::DesktopPluginEntry entry_type_check = &quenderlin_start_desktop;
