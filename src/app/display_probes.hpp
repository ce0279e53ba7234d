#pragma once

#include <memory>

#include "app/display.hpp"

namespace quenderlin::app {

// A connection to the X display named by DISPLAY; nothing when it cannot be opened.
std::unique_ptr<DisplayHold> hold_x_display();

// A connection to the Wayland compositor named by WAYLAND_DISPLAY (or the default socket);
// nothing when no compositor answers on it.
std::unique_ptr<DisplayHold> hold_wayland_display();

}  // namespace quenderlin::app
