#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "input/clipboard.hpp"
#include "input/keyboard.hpp"

namespace quenderlin::input {

// What the Wayland compositor named by WAYLAND_DISPLAY advertises that we can type with.
struct WaylandGlobals {
  bool seat = false;
  bool virtual_keyboard = false;  // zwp_virtual_keyboard_manager_v1 (wlroots compositors)
  bool data_control = false;      // zwlr_data_control_manager_v1
};

// Connects, reads the globals and disconnects; nullopt when no compositor answers.
std::optional<WaylandGlobals> probe_wayland();

// The virtual keyboard and the data-control clipboard, each when asked for, on one connection
// to the compositor that lives as long as they do. The connection is made on first use and made
// again after the compositor went away, so the next phrase works once it is back.
struct WaylandBackend {
  std::unique_ptr<Keyboard> keyboard;    // null unless with_keyboard
  std::shared_ptr<Clipboard> clipboard;  // null unless with_clipboard
};
WaylandBackend make_wayland_backend(bool with_keyboard, bool with_clipboard);

}  // namespace quenderlin::input
