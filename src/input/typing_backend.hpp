#pragma once

#include <optional>
#include <string>

namespace quenderlin::input {

// What kind of graphical session the process runs in. A Wayland session is one even when an X
// display answers too: that is Xwayland, and XTest events there reach X11 windows only.
enum class SessionKind { x11, wayland, none };

struct SessionFacts {
  std::string wayland_display;  // WAYLAND_DISPLAY, empty when unset
  std::string session_type;     // XDG_SESSION_TYPE, empty when unset
  bool x_display = false;       // an X display could be opened
};

SessionKind detect_session(const SessionFacts& facts);

// Who types, chosen once at start-up.
enum class TypingBackend {
  xtest,             // X11: XTest, with the Qt clipboard
  virtual_keyboard,  // wlroots compositors: a virtual keyboard and data control of our own
  portal,            // GNOME, KDE: the RemoteDesktop portal
  none,              // nothing can type: every phrase and key fails
};

// What a Wayland session offers us; absent members were not found.
struct WaylandOffers {
  bool compositor = false;  // a compositor answered on WAYLAND_DISPLAY
  bool virtual_keyboard = false;
  bool portal = false;  // org.freedesktop.portal.RemoteDesktop on the session bus
};

TypingBackend choose_backend(SessionKind session, const WaylandOffers& offers);

// The console line (console mode) that names the backend; the no-display note for none. Ends
// in a line break.
std::string backend_line(TypingBackend backend, bool clipboard);

}  // namespace quenderlin::input
