#include "app/desktop_session.hpp"

namespace quenderlin::app {

// The Windows build has no GUI toolkit: tray mode runs headless and the pairing code goes to a file.
std::unique_ptr<DesktopSession> start_desktop(int&, char**, const ProcessInfo&, security::Pairing&,
                                              system::UpdateSlot&) {
  return nullptr;
}

}  // namespace quenderlin::app
