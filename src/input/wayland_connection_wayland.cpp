// The connection to a wlroots compositor that the virtual keyboard and the data-control
// clipboard share, and the event thread that reads its events between calls.
#include "input/wayland_connection_wayland.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "input/typing_context.hpp"
#include "input/wayland_roundtrip.hpp"
#include "input/wayland_seat.hpp"

namespace quenderlin::input {
namespace wayland {
namespace {

// The longest wait for the compositor to answer a round trip.
constexpr std::chrono::milliseconds COMPOSITOR_TIMEOUT{2000};

// ---- event handlers (run inside wl_display_dispatch_pending, with the connection's mutex held) --

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* s = static_cast<Session*>(data);
  const std::string_view iface = interface;
  // The first seat is kept and later ones are ignored. Interfaces are bound at version 1, so the
  // handlers need to deal with that version's events alone.
  if (iface == wl_seat_interface.name && s->wl_seat_ == nullptr) {
    s->wl_seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (iface == zwp_virtual_keyboard_manager_v1_interface.name) {
    s->keyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  } else if (iface == zwlr_data_control_manager_v1_interface.name) {
    s->data_control = static_cast<zwlr_data_control_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER{on_global, on_global_remove};

// The data is the local flag of the waiting roundtrip, which destroys the callback before the flag
// goes out of scope.
void on_sync_done(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener SYNC_LISTENER{on_sync_done};

}  // namespace

void fail(const std::string& message) { throw InputError("WaylandError", message); }

Session::~Session() {
  // Unfinished transfers are closed even without a display, so that their readers do not wait for
  // more.
  for (PendingWrite& w : writes) ::close(w.fd);
  if (display == nullptr) return;
  // Objects are released before the managers and the seat they were made from, and the display
  // comes last because the requests travel through it.
  for (Offer& o : announced) zwlr_data_control_offer_v1_destroy(o.proxy);
  if (selection) zwlr_data_control_offer_v1_destroy(selection->proxy);
  if (source != nullptr) zwlr_data_control_source_v1_destroy(source);
  if (device != nullptr) zwlr_data_control_device_v1_destroy(device);
  if (keyboard != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard);
  if (data_control != nullptr) zwlr_data_control_manager_v1_destroy(data_control);
  if (keyboards != nullptr) zwp_virtual_keyboard_manager_v1_destroy(keyboards);
  if (wl_seat_ != nullptr) wl_seat_destroy(wl_seat_);
  if (registry != nullptr) wl_registry_destroy(registry);
  // The last keys must reach the compositor before the connection goes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!broken && wl_display_flush(display) < 0 && errno == EAGAIN && std::chrono::steady_clock::now() < deadline) {
    pollfd out{wl_display_get_fd(display), POLLOUT, 0};
    ::poll(&out, 1, 100);
  }
  wl_display_disconnect(display);
}

Connection::Connection(bool with_keyboard, bool with_clipboard)
    : with_keyboard_(with_keyboard), with_clipboard_(with_clipboard) {
  // The wake descriptor must exist before the thread starts, since the thread polls it from the
  // beginning. No compositor is contacted here; live() connects on demand.
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  events_ = std::thread([this] { run_events(); });
}

Connection::~Connection() {
  {
    // The flag is set under the mutex and the thread then woken, as it may be in a poll without a
    // timeout. Only after the join can the session and the wake descriptor go, because the thread
    // uses both.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  events_.join();
  session_.reset();
  ::close(wake_fd_);
}

void Connection::wake() {
  // Adds one to the eventfd's counter, so several wakes before the thread runs are cleared by a
  // single read.
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
}

int Connection::remaining_ms(Clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
  // A deadline that has passed gives 0 and not a negative number, which poll would take as a wait
  // without end.
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// Returns the working session or builds a new one; the caller holds the mutex. The new session is
// stored only once it is complete, so a failure halfway releases it and the next call starts
// afresh.
Session& Connection::live() {
  if (session_ && !session_->broken) return *session_;
  session_.reset();
  auto s = std::make_unique<Session>();
  s->connection = this;
  s->display = wl_display_connect(nullptr);
  if (s->display == nullptr) fail("no Wayland compositor answers");
  s->registry = wl_display_get_registry(s->display);
  wl_registry_add_listener(s->registry, &REGISTRY_LISTENER, s.get());
  // The globals arrive as events, so the pointers tested below are filled in by on_global during
  // this round trip.
  roundtrip(*s);
  if (s->wl_seat_ == nullptr) fail("the compositor offers no seat");
  if (with_keyboard_) {
    if (s->keyboards == nullptr) fail("the compositor offers no virtual keyboard");
    s->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s->keyboards, s->wl_seat_);
  }
  // Missing data control is no error here: the device stays null and the clipboard's own calls
  // report it, while the keyboard goes on working.
  if (with_clipboard_ && s->data_control != nullptr) {
    s->device = zwlr_data_control_manager_v1_get_data_device(s->data_control, s->wl_seat_);
    zwlr_data_control_device_v1_add_listener(s->device, &data_control_device_listener(), s.get());
  }
  // The compositor needs a keymap before it accepts keys; this first one holds the fixed keys and
  // no characters.
  if (s->keyboard != nullptr) upload_keymap(*this, *s, make_virtual_keymap(U""));
  session_ = std::move(s);
  wake();  // the event thread watches the new connection from now on
  return *session_;
}

void Connection::check(Session& s, bool ok) {
  if (ok) return;
  // Marked before throwing, so that the next live() reconnects; the wake makes the event thread
  // drop the lost display from its poll list.
  s.broken = true;
  wake();
  fail("the connection to the compositor was lost");
}

// One step of event handling under the mutex: send what is queued, wait up to timeout_ms, dispatch
// events and feed clipboard writes. It may return with nothing done, so callers loop. The result
// tells whether extra_fd has something to report.
bool Connection::pump(Session& s, int timeout_ms, int extra_fd) {
  wl_display* d = s.display;
  while (wl_display_prepare_read(d) != 0) check(s, wl_display_dispatch_pending(d) >= 0);
  const bool flushed = wl_display_flush(d) >= 0;
  s.unsent = !flushed && errno == EAGAIN;  // the compositor reads slowly: send the rest later
  // A successful prepare_read must be followed by a read or a cancel, so the cancel has to come
  // before check throws.
  if (!flushed && !s.unsent) wl_display_cancel_read(d);
  check(s, flushed || s.unsent);
  // The order matters: the display is first and extra_fd last, which is where the tests below look
  // for them.
  std::vector<pollfd> fds{{wl_display_get_fd(d), static_cast<short>(s.unsent ? POLLIN | POLLOUT : POLLIN), 0}};
  for (const PendingWrite& w : s.writes) fds.push_back({w.fd, POLLOUT, 0});
  if (extra_fd >= 0) fds.push_back({extra_fd, POLLIN, 0});
  const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
  // Hang-up and errors also go to the read, which then reports the lost connection.
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
    check(s, wl_display_read_events(d) >= 0);
  } else {
    wl_display_cancel_read(d);
  }
  check(s, wl_display_dispatch_pending(d) >= 0);
  feed_clipboard_writes(s);
  // Any event counts, including a hang-up without data, because the caller must read to notice the
  // end of the pipe.
  return extra_fd >= 0 && ready > 0 && fds.back().revents != 0;
}

void Connection::roundtrip(Session& s) {
  bool done = false;
  // The compositor answers a sync after handling the requests sent before it, so by then the
  // events they caused have been dispatched too.
  wl_callback* callback = wl_display_sync(s.display);
  wl_callback_add_listener(callback, &SYNC_LISTENER, &done);
  const auto deadline = Clock::now() + COMPOSITOR_TIMEOUT;
  try {
    while (!done) {
      if (Clock::now() >= deadline) {
        // Without this mark, live() would hand the silent connection to the next caller, who would
        // wait out the same timeout.
        s.broken = true;
        fail("the compositor does not answer");
      }
      pump(s, remaining_ms(deadline));
    }
  } catch (...) {
    // The callback holds the address of done and must not outlive this call, even when it ends in
    // an exception.
    wl_callback_destroy(callback);
    throw;
  }
  wl_callback_destroy(callback);
}

// Reads events and feeds clipboard writes while no caller does.
void Connection::run_events() {
  for (;;) {
    std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}};
    {
      // The list is built under the mutex, but the poll below runs without it, so callers are not
      // held up while the thread waits.
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if (session_ && !session_->broken) {
        const short events = session_->unsent ? POLLIN | POLLOUT : POLLIN;
        fds.push_back({wl_display_get_fd(session_->display), events, 0});
        for (const PendingWrite& w : session_->writes) fds.push_back({w.fd, POLLOUT, 0});
      }
    }
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    if ((fds[0].revents & POLLIN) != 0) {
      std::uint64_t count = 0;
      // Resets the counter; otherwise the next poll would return at once, again and again.
      [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
    }
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // A list with the wake descriptor alone was built without a session, so the loop starts over
    // to include one made since.
    if (!session_ || session_->broken || fds.size() == 1) continue;
    try {
      // A zero timeout keeps the mutex only briefly, and pump polls again itself because a caller
      // may have handled the events in the meantime.
      pump(*session_, 0);
    } catch (...) {
      // The connection is marked broken; the next call connects again.
    }
  }
}

}  // namespace wayland

std::optional<WaylandGlobals> probe_wayland() {
  // A session on the stack, used without a Connection or event thread; its destructor closes the
  // connection on each way out.
  wayland::Session s;
  s.display = wl_display_connect(nullptr);
  if (s.display == nullptr) return std::nullopt;
  s.registry = wl_display_get_registry(s.display);
  wl_registry_add_listener(s.registry, &wayland::REGISTRY_LISTENER, &s);
  if (!roundtrip_within(s.display, wayland::COMPOSITOR_TIMEOUT)) return std::nullopt;
  // The pointers set by on_global serve as flags: a global that was not announced stayed null.
  return WaylandGlobals{s.wl_seat_ != nullptr, s.keyboards != nullptr, s.data_control != nullptr};
}

WaylandBackend make_wayland_backend(bool with_keyboard, bool with_clipboard) {
  // Keyboard and clipboard are given the same connection, and what was not asked for stays empty
  // in the result.
  auto connection = std::make_shared<wayland::Connection>(with_keyboard, with_clipboard);
  WaylandBackend backend;
  if (with_keyboard) backend.keyboard = wayland::make_keyboard(connection);
  if (with_clipboard) backend.clipboard = wayland::make_clipboard(connection);
  return backend;
}

}  // namespace quenderlin::input
