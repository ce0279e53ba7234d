#pragma once

namespace quenderlin::ui {

// True when the toolkit's files that it cannot start without are in place. On Windows that is the
// platform plugin beside the program (platforms/qwindows.dll): without it Qt ends the process at
// start-up, and the program runs headless instead. Elsewhere the system's Qt is whole.
bool toolkit_files_present();

}  // namespace quenderlin::ui
