#pragma once

#include <memory>

#include "input/focused_app.hpp"

namespace quenderlin::input {

// The app id of the toplevel that the compositor calls activated, through
// `zwlr_foreign_toplevel_manager_v1` (wlroots compositors; sway gives an Xwayland window its
// WM_CLASS class as app id). It keeps a connection of its own, made on first use and again after
// the compositor went away. Nothing is known (empty names) where the compositor does not offer
// the protocol, does not answer in time, or calls no toplevel activated.
std::unique_ptr<FocusedApp> make_toplevel_focus();

// WM_CLASS (both halves) of the X11 window that holds the input focus on the X display named by
// DISPLAY, Xwayland's in a Wayland session: the compositor gives X11 the focus only while one of
// its windows has it. A connection of its own, made on first use and again after Xwayland went
// away (which never ends the process); nothing is known without an X display.
std::unique_ptr<FocusedApp> make_xwayland_focus();

}  // namespace quenderlin::input
