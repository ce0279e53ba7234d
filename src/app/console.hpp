#pragma once

namespace quenderlin::app {

// Gives a process that may have no console its standard streams before it prints. The Windows
// program is built for the GUI subsystem, so that tray mode opens no console window; the other
// ways of running call this first. Standard handles that already lead somewhere (a pipe, a file)
// stay; otherwise the console of the starting process is joined, and when there is none and
// `allocate` is set (console mode) a console of its own is opened. Elsewhere nothing happens.
void connect_console(bool allocate) noexcept;

}  // namespace quenderlin::app
