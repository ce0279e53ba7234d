#pragma once

namespace quenderlin::app {

// The GUI toolkit's event loop, owned by the main thread when a display could be opened.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  virtual void run() = 0;   // on the main thread, until quit()
  virtual void quit() = 0;  // from any thread
};

}  // namespace quenderlin::app
