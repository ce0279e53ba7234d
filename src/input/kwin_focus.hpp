#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/focused_app.hpp"

namespace quenderlin::input {

// How long KWin may take to tell which window is active.
inline constexpr std::chrono::milliseconds KWIN_FOCUS_TIMEOUT{1000};

// The active window's class names as KWin on the session bus sees them: its resource name and
// resource class (for a Wayland client, the executable's name and the app id, "konsole" and
// "org.kde.konsole"; for an X11 client, the halves of WM_CLASS). KWin gives that to no
// ordinary Wayland client, but its D-Bus scripting interface runs a script of ours, which calls
// back into an object that we export for the moment. nullopt when KWin is not there or does not
// answer within `timeout`. Never throws.
std::optional<std::vector<std::string>> kwin_active_window_classes(
    std::chrono::milliseconds timeout = KWIN_FOCUS_TIMEOUT) noexcept;

// The same as a lookup of the focused application: no names when KWin does not tell.
std::unique_ptr<FocusedApp> make_kwin_focus();

}  // namespace quenderlin::input
