#pragma once

#include <functional>

namespace quenderlin::ui {

// Routes Qt's own diagnostics through us before the application object exists: debug, info and
// warning messages are dropped (the console's lines are the program's alone), critical ones go to
// the crash log, and a fatal one goes to the crash log and, since the process is about to end,
// as one line to standard error.
//
// One warning is different: that the connection to the display broke (the Wayland compositor or
// the X server went away). Qt ends the process right after saying so, so the handler writes the
// crash-log record ("display lost") and runs the action set below instead of returning; without
// one, the process ends with status 0.
void install_qt_message_handler();

// What runs when the display goes away (see above), on the thread that found out; it must not
// return.
void set_display_lost_action(std::function<void()> display_lost);

// True once the display went away: nothing that waits for the GUI thread may wait any more.
bool display_was_lost();

}  // namespace quenderlin::ui
