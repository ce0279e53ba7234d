/*
 * Wraps thread bodies in a catch-all that hands an escaped exception to one process-wide reporter,
 * or drops it while none is set.
 */
#include "base/threads.hpp"

#include <atomic>
#include <thread>

namespace quenderlin::base {
namespace {

// Written once during start-up and only read afterwards.
std::atomic<ErrorReporter> error_reporter{nullptr};

}  // namespace

void set_error_reporter(ErrorReporter reporter) noexcept { error_reporter.store(reporter); }

void run_guarded(const std::function<void()>& body) noexcept {
  try {
    body();
  } catch (...) {
    if (const ErrorReporter report = error_reporter.load()) report(std::current_exception());
  }
}

void start_detached(std::function<void()> body) {
  // The lambda owns the body because the thread may outlive the caller. A thread that cannot be
  // started throws to the caller.
  std::thread([body = std::move(body)] { run_guarded(body); }).detach();
}

}  // namespace quenderlin::base
