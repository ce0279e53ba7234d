#pragma once
// A setup program asks the running tray to quit before it replaces the program's files: on
// Windows the tray waits on a named event of the session (QUIT_EVENT_NAME), which the setup's
// helper sets (packaging/windows/setup_helper.cpp). Elsewhere no setup program asks.
#include <functional>

namespace quenderlin::app {

inline constexpr const wchar_t* QUIT_EVENT_NAME = L"Local\\QuenderlinQuit";

// From now on, a request to quit calls `quit` once, on a thread of its own. Best effort: when the
// event cannot be made, nothing happens.
void on_quit_request(std::function<void()> quit);

}  // namespace quenderlin::app
