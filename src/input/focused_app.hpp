#pragma once

#include <memory>
#include <string>
#include <vector>

#include "input/keyboard.hpp"

namespace quenderlin::input {

// Which application has the keyboard focus, where the windowing system lets us ask. The typing
// asks before a phrase, so that a terminal emulator (which hands Control+V to the program inside
// it) gets the phrase per character.
//
// The keyboard answers on X11 and Windows itself (`Keyboard::focused_window_classes`). In a
// Wayland session the synthesiser cannot see windows, so a lookup of its own answers: the
// activated toplevel's app id on wlroots compositors, WM_CLASS of the focused X11 window under
// Xwayland, the active window's class on KWin.
class FocusedApp {
 public:
  virtual ~FocusedApp() = default;

  // The names the focused window goes by (an app id, both halves of WM_CLASS, a window class);
  // empty when it cannot be told. May throw; the caller takes that as "cannot be told".
  virtual std::vector<std::string> names() = 0;
};

// Asks every lookup in turn and gives all the names they know, in order: in a Wayland session
// with Xwayland a native window is told by one lookup and an X11 window by another. A lookup
// that throws counts as one that knows nothing.
std::unique_ptr<FocusedApp> all_of(std::vector<std::unique_ptr<FocusedApp>> lookups);

// `keyboard` as it is, except that `focused_window_classes` is answered by `lookup`.
std::unique_ptr<Keyboard> with_focused_app(std::unique_ptr<Keyboard> keyboard, std::unique_ptr<FocusedApp> lookup);

}  // namespace quenderlin::input
