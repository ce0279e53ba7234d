/*
 * Runs thread bodies behind a catch-all, because an exception leaving a std::thread's function
 * would terminate the whole process.
 */
#include "app/threads.hpp"

#include "app/crash_log.hpp"

namespace quenderlin::app {

void run_guarded(const std::function<void()>& body) noexcept {
  try {
    body();
  } catch (...) {
    write_unhandled(std::current_exception());
  }
}

void start_detached(std::function<void()> body) {
  std::thread([body = std::move(body)] { run_guarded(body); }).detach();
}

}  // namespace quenderlin::app
