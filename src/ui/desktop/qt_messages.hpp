#pragma once

namespace quenderlin::ui {

// Routes Qt's own diagnostics through us before the application object exists: debug, info and
// warning messages are dropped (the console's lines are the program's alone), critical ones go to
// the crash log, and a fatal one goes to the crash log and, since the process is about to end,
// as one line to standard error.
void install_qt_message_handler();

}  // namespace quenderlin::ui
