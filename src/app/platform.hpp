#pragma once

#include <functional>
#include <string>

namespace quenderlin::app {

// The computer's host name, as the operating system gives it.
std::string read_hostname();

// Standard output speaks UTF-8 (Windows console code page); failures are ignored.
void switch_stdout_to_utf8() noexcept;

// Ctrl+C: from now on an interrupt calls `handler` once, on a thread of its own. Call before any
// other thread is started, so that the interrupt reaches no other thread.
void on_interrupt(std::function<void()> handler);

}  // namespace quenderlin::app
