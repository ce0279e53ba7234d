#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quenderlin::app {

// The command-line arguments as UTF-8 text: argv as it is on POSIX; on Windows the process's
// wide-character command line, so that arguments outside the ANSI code page survive.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The computer's host name, as the operating system gives it.
std::string read_hostname();

// Standard output speaks UTF-8 (Windows console code page); failures are ignored.
void switch_stdout_to_utf8() noexcept;

// Ctrl+C: from now on an interrupt calls `handler` once, on a thread of its own. Call before any
// other thread is started, so that the interrupt reaches no other thread.
void on_interrupt(std::function<void()> handler);

// A connection that the other side dropped (the X server's, say, when the display goes away
// while the GUI toolkit or the keyboard writes to it) fails that write instead of ending the
// process with SIGPIPE. Nothing on Windows, which has no such signal.
void ignore_broken_pipes() noexcept;

// Windows: per-monitor DPI awareness and the application identity, each looked up at run time
// so that the program starts on systems that lack the newer entry points; every failure is
// ignored. Elsewhere: nothing.
void set_dpi_awareness() noexcept;
void set_app_user_model_id() noexcept;

}  // namespace quenderlin::app
