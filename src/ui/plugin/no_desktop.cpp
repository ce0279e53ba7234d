// The desktop entry of a Windows program built without Qt: no desktop, so tray mode runs
// headless and the pairing code goes to a file.
#include "app/desktop_session.hpp"

extern "C" quenderlin::app::DesktopSession* quenderlin_start_desktop(int*, char**, const quenderlin::app::ProcessInfo*,
                                                                     quenderlin::security::Pairing*,
                                                                     quenderlin::system::UpdateSlot*) {
  return nullptr;
}

[[maybe_unused]] static constexpr quenderlin::app::DesktopPluginEntry entry_type_check = &quenderlin_start_desktop;
