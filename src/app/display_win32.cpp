#include <windows.h>

#include "app/display.hpp"

namespace quenderlin::app {

// An interactive desktop: the process's window station is the visible one of a logged-on user,
// not the hidden station of a service or a scheduled task that runs without a logon.
bool display_available() {
  HWINSTA station = ::GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  if (station == nullptr || !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace quenderlin::app
