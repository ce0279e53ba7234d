#pragma once

#include <functional>
#include <mutex>

namespace quenderlin::app {

// What an interrupt (Ctrl+C) does: the action that the running mode set, or, before it set one,
// ending the process at once with status 0.
class Shutdown {
 public:
  void set_action(std::function<void()> action);
  void trigger();

 private:
  std::mutex lock_;
  std::function<void()> action_;
};

// Flushes standard output and ends the process now, without static destructors (detached
// threads may still be running).
[[noreturn]] void end_process(int status);

}  // namespace quenderlin::app
