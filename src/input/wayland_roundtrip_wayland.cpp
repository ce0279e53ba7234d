/*
 * Waits for a compositor's answer with a deadline, by polling the display's socket between
 * dispatches, where wl_display_roundtrip would block without limit.
 */
#include <poll.h>
#include <wayland-client.h>

#include "input/wayland_roundtrip.hpp"

namespace quenderlin::input {
namespace {

void on_sync_done(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener SYNC_LISTENER{on_sync_done};

}  // namespace

bool roundtrip_within(wl_display* display, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  bool done = false;
  wl_callback* callback = wl_display_sync(display);
  if (callback == nullptr) return false;
  wl_callback_add_listener(callback, &SYNC_LISTENER, &done);
  const Clock::time_point deadline = Clock::now() + limit;
  bool failed = false;
  while (!done && !failed) {
    if (wl_display_dispatch_pending(display) < 0 || wl_display_flush(display) < 0) {
      failed = true;
      break;
    }
    // The dispatch above may have delivered the answer; polling now could wait out the whole limit
    // for nothing.
    if (done) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      failed = true;
      break;
    }
    if (wl_display_prepare_read(display) != 0) continue;  // events are queued: handle them first
    pollfd in{wl_display_get_fd(display), POLLIN, 0};
    if (::poll(&in, 1, static_cast<int>(left)) > 0) {
      if (wl_display_read_events(display) < 0) failed = true;
    } else {
      // A successful prepare_read must end in a read or a cancel. After a timeout or a signal the
      // loop checks the deadline again.
      wl_display_cancel_read(display);
    }
  }
  // After a timeout this also keeps a late answer from writing to `done`, which is gone once the
  // function returns.
  wl_callback_destroy(callback);
  return done;
}

}  // namespace quenderlin::input
