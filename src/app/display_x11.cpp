#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "app/display.hpp"

namespace quenderlin::app {

bool display_available() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
    const std::string name = platform;
    if (name == "offscreen" || name == "minimal") return true;
  }
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return true;
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0';
}

}  // namespace quenderlin::app
