#include <windows.h>

#include "app/quit_request.hpp"
#include "base/threads.hpp"

namespace quenderlin::app {

// An auto-reset event, kept open until the process ends; a request that comes before the wait
// starts stays set until the wait takes it.
void on_quit_request(std::function<void()> quit) {
  HANDLE event = ::CreateEventW(nullptr, FALSE, FALSE, QUIT_EVENT_NAME);
  if (event == nullptr) return;
  base::start_detached([event, quit = std::move(quit)] {
    if (::WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0) quit();
  });
}

}  // namespace quenderlin::app
