#include <cstdlib>

#include "ui/platform/qt_platform.hpp"

namespace quenderlin::ui {

const char* qt_platforms_with_fallback() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland != nullptr && *wayland != '\0' ? nullptr : "xcb;offscreen";
}

}  // namespace quenderlin::ui
