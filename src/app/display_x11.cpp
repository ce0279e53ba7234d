/*
 * Reaches a display by probing the candidates from displays_to_try in order and returning the
 * first hold that opens. The environment supplies the facts for that choice, an unset variable
 * counting as empty. An X hold owns its connection and closes it when destroyed, so the caller
 * decides how long it lasts.
 */
#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

#include "app/display.hpp"
#include "app/display_probes.hpp"

namespace quenderlin::app {
namespace {

class XDisplayHold : public DisplayHold {
 public:
  explicit XDisplayHold(Display* display) : DisplayHold(DisplayKind::x11), display_(display) {}
  ~XDisplayHold() override { XCloseDisplay(display_); }

 private:
  Display* display_;
};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::unique_ptr<DisplayHold> hold_x_display() {
  if (environment("DISPLAY").empty()) return nullptr;
  if (Display* display = XOpenDisplay(nullptr)) return std::make_unique<XDisplayHold>(display);
  return nullptr;
}

std::unique_ptr<DisplayHold> hold_display() {
  const DisplayFacts facts{environment("QT_QPA_PLATFORM"),
                           !environment("WAYLAND_DISPLAY").empty() || environment("XDG_SESSION_TYPE") == "wayland"};
  // With WAYLAND_DISPLAY=wayland-0, no QT_QPA_PLATFORM and no X server, x11 gives nothing and the
  // Wayland probe decides.
  for (const DisplayKind kind : displays_to_try(facts)) {
    std::unique_ptr<DisplayHold> hold;
    switch (kind) {
      // There is no connection to test, so this hold succeeds at once.
      case DisplayKind::offscreen:
      case DisplayKind::native:
        hold = std::make_unique<DisplayHold>(kind);
        break;
      case DisplayKind::x11:
        hold = hold_x_display();
        break;
      case DisplayKind::wayland:
        hold = hold_wayland_display();
        break;
    }
    if (hold) return hold;
  }
  return nullptr;
}

}  // namespace quenderlin::app
