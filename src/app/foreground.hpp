#pragma once

// A start of the program that hands its request to the tray process (a second start) was the
// user's, so the window that process shows for it may come to the front and take the focus.
// Windows gives the foreground to a process that had no input only when the process that had it
// allows it; elsewhere the window manager decides and nothing is needed.
namespace quenderlin::app {

void let_other_process_take_the_foreground() noexcept;

}  // namespace quenderlin::app
