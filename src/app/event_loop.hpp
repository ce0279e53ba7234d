#pragma once

#include <functional>

namespace quenderlin::app {

// The GUI toolkit's event loop, owned by the main thread when a display could be opened.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual void run() = 0;   // on the main thread, until quit()
  virtual void quit() = 0;  // from any thread

  // What happens when the windowing system goes away under the toolkit (the compositor or the X
  // server ended), which the toolkit would answer by ending the process. Called on the thread
  // that found out, after the crash log has the record; it must not return. Set before run().
  virtual void on_display_lost(std::function<void()> action) = 0;
};

}  // namespace quenderlin::app
