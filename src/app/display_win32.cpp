#include <windows.h>

#include "app/display.hpp"

namespace quenderlin::app {

// An interactive desktop: the process's window station is the visible one of a logged-on user,
// not the hidden station of a service or a scheduled task that runs without a logon. Nothing needs
// holding open there.
std::unique_ptr<DisplayHold> hold_display() {
  HWINSTA station = ::GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  if (station == nullptr || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return nullptr;
  }
  if ((flags.dwFlags & WSF_VISIBLE) == 0) return nullptr;
  return std::make_unique<DisplayHold>(DisplayKind::native);
}

}  // namespace quenderlin::app
