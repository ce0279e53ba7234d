#pragma once

namespace quenderlin::ui {

// True when the toolkit's files that it cannot start without are in place; without them Qt ends
// the process at start-up, and the program runs headless instead. On Windows that is the
// platform plugin beside the program (platforms/qwindows.dll); elsewhere, in a Wayland session
// without an X display, Qt's Wayland platform plugin.
bool toolkit_files_present();

}  // namespace quenderlin::ui
