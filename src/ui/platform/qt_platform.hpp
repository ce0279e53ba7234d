#pragma once

#include "app/display.hpp"

namespace quenderlin::ui {

// The platform list that Qt is started with when the user chose none: the platform of the
// display that was reached (X11, also Xwayland's, or the Wayland compositor) with an off-screen
// stand-in behind it, so that a display that refuses Qt's connection after all gives no desktop
// instead of an ended process. Null where Qt's own choice stands (Windows, macOS, off screen).
const char* qt_platforms_with_fallback(app::DisplayKind display);

// The platform that the list above wants; any other one that started means no desktop.
const char* wanted_qt_platform(app::DisplayKind display);

}  // namespace quenderlin::ui
