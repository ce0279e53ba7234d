#pragma once

#include <functional>
#include <thread>

namespace quenderlin::app {

// Every thread body runs through this wrapper: an error that escapes it is written to the crash
// log and ends that thread alone.
void run_guarded(const std::function<void()>& body) noexcept;

// Starts a background thread that the process never waits for.
void start_detached(std::function<void()> body);

}  // namespace quenderlin::app
