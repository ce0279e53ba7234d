#include <wayland-client.h>

#include "app/display_probes.hpp"
#include "input/wayland_roundtrip.hpp"

namespace quenderlin::app {
namespace {

class WaylandDisplayHold : public DisplayHold {
 public:
  explicit WaylandDisplayHold(wl_display* display) : DisplayHold(DisplayKind::wayland), display_(display) {}
  ~WaylandDisplayHold() override { wl_display_disconnect(display_); }

 private:
  wl_display* display_;
};

}  // namespace

std::unique_ptr<DisplayHold> hold_wayland_display() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  // A socket that accepts and then closes (or says nothing) is no compositor.
  if (!input::roundtrip_within(display, std::chrono::seconds(2))) {
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::make_unique<WaylandDisplayHold>(display);
}

}  // namespace quenderlin::app
