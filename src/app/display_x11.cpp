#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "app/display.hpp"

namespace quenderlin::app {
namespace {

class XDisplayHold : public DisplayHold {
 public:
  explicit XDisplayHold(Display* display) : display_(display) {}
  ~XDisplayHold() override { XCloseDisplay(display_); }
  XDisplayHold(const XDisplayHold&) = delete;
  XDisplayHold& operator=(const XDisplayHold&) = delete;

 private:
  Display* display_;
};

}  // namespace

std::unique_ptr<DisplayHold> hold_display() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM")) {
    const std::string name = platform;
    if (name == "offscreen" || name == "minimal") return std::make_unique<DisplayHold>();
  }
  if (Display* display = XOpenDisplay(nullptr)) return std::make_unique<XDisplayHold>(display);
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && *wayland != '\0') return std::make_unique<DisplayHold>();
  return nullptr;
}

}  // namespace quenderlin::app
