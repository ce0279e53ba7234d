/*
 * Maps the display kind to Qt platform names; wanted_qt_platform answers xcb for every kind but
 * Wayland, even where qt_platforms_with_fallback gives null.
 */
#include "ui/platform/qt_platform.hpp"

namespace quenderlin::ui {

const char* qt_platforms_with_fallback(app::DisplayKind display) {
  switch (display) {
    case app::DisplayKind::x11:
      return "xcb;offscreen";
    case app::DisplayKind::wayland:
      return "wayland;offscreen";
    case app::DisplayKind::offscreen:
    case app::DisplayKind::native:
      break;
  }
  return nullptr;
}

const char* wanted_qt_platform(app::DisplayKind display) {
  return display == app::DisplayKind::wayland ? "wayland" : "xcb";
}

}  // namespace quenderlin::ui
