/*
 * Keeps one replaceable shutdown action under a lock and runs whichever is current when triggered.
 */
#include "app/shutdown.hpp"

#include <cstdio>
#include <cstdlib>

namespace quenderlin::app {

void Shutdown::set_action(std::function<void()> action) {
  std::lock_guard guard(lock_);
  action_ = std::move(action);
}

void Shutdown::trigger() {
  std::function<void()> action;
  {
    std::lock_guard guard(lock_);
    // Copied so that it runs unlocked; an action that calls set_action would otherwise deadlock.
    action = action_;
  }
  if (!action) end_process(0);
  action();
}

void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace quenderlin::app
