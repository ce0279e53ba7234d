#pragma once

#include <exception>
#include <functional>

namespace quenderlin::base {

// Receives an error that escaped a thread body or a GUI handler. The crash log installs one at
// start-up, before any thread exists; until then such an error is dropped.
using ErrorReporter = void (*)(std::exception_ptr error) noexcept;
void set_error_reporter(ErrorReporter reporter) noexcept;

// Every thread body runs through this wrapper: an error that escapes it goes to the reporter and
// ends that thread alone.
void run_guarded(const std::function<void()>& body) noexcept;

// Starts a background thread that the process never waits for.
void start_detached(std::function<void()> body);

}  // namespace quenderlin::base
