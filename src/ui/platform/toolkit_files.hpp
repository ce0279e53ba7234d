#pragma once

#include "app/display.hpp"

namespace quenderlin::ui {

// True when the toolkit's files that it cannot start on `display` without are in place; without
// them Qt ends the process at start-up, and the program runs headless instead. On Windows that
// is the platform plugin beside the program (platforms/qwindows.dll); elsewhere the platform
// plugin for the display that was reached (Qt's X11 one, or its Wayland one from qt6-wayland).
bool toolkit_files_present(app::DisplayKind display);

}  // namespace quenderlin::ui
