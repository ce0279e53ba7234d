// Typing on wlroots compositors: a virtual keyboard with keymaps of our own, and a clipboard of
// our own on data control, both on one connection to the compositor.
//
// Every protocol call and every event handler runs with the seat's mutex held. Callers (under
// type_lock) send requests and read events themselves while they wait for something; between
// calls an event thread of the seat reads events and feeds the clipboard's data to whoever
// pastes it, because a Wayland clipboard lives only as long as its owner serves it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/typing_context.hpp"
#include "input/virtual_keymap.hpp"
#include "input/wayland_seat.hpp"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace quenderlin::input {
namespace {

using Clock = std::chrono::steady_clock;
using Formats = std::vector<std::pair<std::string, std::string>>;

// A receiving client reads a new keymap only when it handles the notice, and Xwayland passes it
// on to X11 clients later still: keys sent sooner would be read with the old one.
constexpr std::chrono::milliseconds KEYMAP_SETTLE{100};
// The longest wait for the compositor to answer a round trip.
constexpr std::chrono::milliseconds COMPOSITOR_TIMEOUT{2000};
// The longest wait for one format of the clipboard from its owner.
constexpr std::chrono::milliseconds CLIPBOARD_READ_TIMEOUT{1000};

constexpr const char* NOT_FOR_HISTORY = "x-kde-passwordManagerHint";

// What we offer when we put text on the clipboard, and the order in which we read text.
const std::vector<std::string> TEXT_TYPES{"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};

[[noreturn]] void fail(const std::string& message) { throw InputError("WaylandError", message); }

std::uint32_t now_ms() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

// Writes to a pipe whose reader may be gone, without the SIGPIPE that would end the process.
ssize_t write_quietly(int fd, const char* data, std::size_t size) {
  sigset_t pipe_only, old;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &old);
  const ssize_t n = ::write(fd, data, size);
  if (n < 0 && errno == EPIPE) {
    const timespec none{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &none) > 0) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return n;
}

// The clipboard's data on its way to a reader.
struct PendingWrite {
  int fd;
  std::shared_ptr<const std::string> data;
  std::size_t done = 0;
};

struct Offer {
  zwlr_data_control_offer_v1* proxy = nullptr;
  std::vector<std::string> types;
};

class Seat;

// One live connection to the compositor. Owned by the seat, touched only under its mutex.
struct Session {
  Seat* seat = nullptr;
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* wl_seat_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards = nullptr;
  zwlr_data_control_manager_v1* data_control = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  zwlr_data_control_device_v1* device = nullptr;
  std::vector<Offer> announced;    // offers introduced but not yet made the selection
  std::optional<Offer> selection;  // the clipboard as the compositor last told us
  zwlr_data_control_source_v1* source = nullptr;
  std::shared_ptr<const Formats> served;  // what our source offers
  std::vector<PendingWrite> writes;
  std::optional<VirtualKeymap> keymap;
  bool unsent = false;  // requests wait in our buffer for the compositor to read
  bool broken = false;

  ~Session() {
    for (PendingWrite& w : writes) ::close(w.fd);
    if (display == nullptr) return;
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
};

// ---- event handlers (run inside wl_display_dispatch_pending, with the seat's mutex held) --------

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* s = static_cast<Session*>(data);
  const std::string_view iface = interface;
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

void on_offer_type(void* data, zwlr_data_control_offer_v1* offer, const char* type) {
  auto* s = static_cast<Session*>(data);
  for (Offer& o : s->announced) {
    if (o.proxy == offer) o.types.emplace_back(type);
  }
}
const zwlr_data_control_offer_v1_listener OFFER_LISTENER{on_offer_type};

void on_data_offer(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<Session*>(data);
  s->announced.push_back(Offer{offer, {}});
  zwlr_data_control_offer_v1_add_listener(offer, &OFFER_LISTENER, s);
}

void on_selection(void* data, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1* offer) {
  auto* s = static_cast<Session*>(data);
  if (s->selection) zwlr_data_control_offer_v1_destroy(s->selection->proxy);
  s->selection.reset();
  const auto found =
      std::find_if(s->announced.begin(), s->announced.end(), [&](const Offer& o) { return o.proxy == offer; });
  if (found != s->announced.end()) {
    s->selection = std::move(*found);
    s->announced.erase(found);
  }
}

void on_finished(void* data, zwlr_data_control_device_v1* device) {
  auto* s = static_cast<Session*>(data);
  zwlr_data_control_device_v1_destroy(device);
  s->device = nullptr;
}

void on_primary_selection(void*, zwlr_data_control_device_v1*, zwlr_data_control_offer_v1*) {}
const zwlr_data_control_device_v1_listener DEVICE_LISTENER{on_data_offer, on_selection, on_finished,
                                                           on_primary_selection};

void wake_events(Seat* seat);

void on_send(void* data, zwlr_data_control_source_v1*, const char* type, std::int32_t fd) {
  auto* s = static_cast<Session*>(data);
  if (s->served) {
    for (const auto& [format, bytes] : *s->served) {
      if (format != type) continue;
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
      s->writes.push_back(PendingWrite{fd, std::shared_ptr<const std::string>(s->served, &bytes)});
      wake_events(s->seat);
      return;
    }
  }
  ::close(fd);
}

void on_cancelled(void* data, zwlr_data_control_source_v1* source) {
  auto* s = static_cast<Session*>(data);
  zwlr_data_control_source_v1_destroy(source);
  if (s->source == source) {
    s->source = nullptr;
    s->served.reset();
  }
}
const zwlr_data_control_source_v1_listener SOURCE_LISTENER{on_send, on_cancelled};

void on_sync_done(void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; }
const wl_callback_listener SYNC_LISTENER{on_sync_done};

// ---- the seat ----------------------------------------------------------------------------------

class Seat {
 public:
  Seat(bool with_keyboard, bool with_clipboard) : with_keyboard_(with_keyboard), with_clipboard_(with_clipboard) {
    wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    events_ = std::thread([this] { run_events(); });
  }

  ~Seat() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake();
    events_.join();
    session_.reset();
    ::close(wake_fd_);
  }

  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  void wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd_, &one, sizeof one);
  }

  // ---- keyboard --------------------------------------------------------------------------------

  void press(Key key) { send_key(key, true); }
  void release(Key key) { send_key(key, false); }

  void begin_typing(std::u32string_view text) {
    std::lock_guard lock(mutex_);
    planned_ = keymap_groups(text);
  }

  void type_char(char32_t c) {
    if (const std::optional<Key> key = fixed_key_for(c)) {
      pace();
      press(*key);
      release(*key);
      return;
    }
    if (keymap_groups(std::u32string_view(&c, 1)).empty()) return;  // no keysym carries it (a NUL)
    pace();
    std::lock_guard lock(mutex_);
    Session& s = live();
    if (!s.keymap || !s.keymap->holds(c)) upload(s, keymap_for(c));
    const std::uint32_t code = s.keymap->chars.at(c);
    zwp_virtual_keyboard_v1_key(s.keyboard, now_ms(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(s.keyboard, now_ms(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
    pump(s, 0);
  }

  // ---- clipboard -------------------------------------------------------------------------------

  std::optional<std::string> read_text() {
    std::lock_guard lock(mutex_);
    Session& s = live_with_clipboard();
    roundtrip(s);
    if (!s.selection) return std::string();
    const std::optional<std::string> type = text_type(s.selection->types);
    if (!type) return std::string();
    return receive(s, s.selection->proxy, *type);
  }

  void offer(Formats formats) {
    std::lock_guard lock(mutex_);
    Session& s = live_with_clipboard();
    zwlr_data_control_source_v1* source = zwlr_data_control_manager_v1_create_data_source(s.data_control);
    zwlr_data_control_source_v1_add_listener(source, &SOURCE_LISTENER, &s);
    for (const auto& [type, bytes] : formats) zwlr_data_control_source_v1_offer(source, type.c_str());
    zwlr_data_control_device_v1_set_selection(s.device, source);
    if (s.source != nullptr) zwlr_data_control_source_v1_destroy(s.source);
    s.source = source;
    s.served = std::make_shared<const Formats>(std::move(formats));
    roundtrip(s);
  }

  std::optional<ClipboardContent> save() {
    std::lock_guard lock(mutex_);
    Session& s = live_with_clipboard();
    roundtrip(s);
    ClipboardContent content;
    if (!s.selection) return content;
    const Offer offer = *s.selection;  // the proxy stays ours until the next selection event
    std::vector<std::string> types;
    for (const std::string& type : offer.types) {
      if (is_selection_bookkeeping(type) || std::find(types.begin(), types.end(), type) != types.end()) continue;
      types.push_back(type);
    }
    for (const std::string& type : types) {
      if (!s.selection || s.selection->proxy != offer.proxy) fail("the clipboard changed while it was saved");
      content.formats.emplace_back(type, receive(s, offer.proxy, type));
    }
    if (const std::optional<std::string> type = text_type(types)) {
      for (const auto& [format, bytes] : content.formats) {
        if (format == *type) content.text = bytes;
      }
    }
    return content;
  }

 private:
  static bool is_selection_bookkeeping(const std::string& type) {
    return type == "TARGETS" || type == "MULTIPLE" || type == "TIMESTAMP" || type == "SAVE_TARGETS";
  }

  static std::optional<std::string> text_type(const std::vector<std::string>& offered) {
    for (const std::string& type : TEXT_TYPES) {
      if (std::find(offered.begin(), offered.end(), type) != offered.end()) return type;
    }
    return std::nullopt;
  }

  // Real-time pacing of the per-character path: a receiver that gets a burst of key events at
  // full speed can fall behind until the compositor drops it.
  void pace() {
    std::this_thread::sleep_until(last_char_ + CHAR_PAUSE);
    last_char_ = Clock::now();
  }

  void send_key(Key key, bool down) {
    std::lock_guard lock(mutex_);
    Session& s = live();
    zwp_virtual_keyboard_v1_key(s.keyboard, now_ms(), s.keymap->code_of(key),
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (key == Key::control) {
      control_down_ = down;
      zwp_virtual_keyboard_v1_modifiers(s.keyboard, down ? s.keymap->control_mask : 0, 0, 0, 0);
    }
    pump(s, 0);
  }

  // The keymap to type c with: the planned group that holds it, or one made for it alone.
  VirtualKeymap keymap_for(char32_t c) const {
    for (const std::u32string& group : planned_) {
      if (group.find(c) != std::u32string::npos) return make_virtual_keymap(group);
    }
    return make_virtual_keymap(std::u32string(1, c));
  }

  void upload(Session& s, VirtualKeymap map) {
    const int fd = ::memfd_create("quenderlin-keymap", MFD_CLOEXEC);
    if (fd < 0) fail(std::string("no memory file for the keymap: ") + std::strerror(errno));
    const std::size_t size = map.text.size() + 1;  // with its terminating NUL
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::write(fd, map.text.c_str() + done, size - done);
      if (n <= 0) {
        ::close(fd);
        fail("the keymap could not be written");
      }
      done += static_cast<std::size_t>(n);
    }
    zwp_virtual_keyboard_v1_keymap(s.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, static_cast<std::uint32_t>(size));
    ::close(fd);  // the request holds its own copy
    s.keymap = std::move(map);
    if (control_down_) zwp_virtual_keyboard_v1_modifiers(s.keyboard, s.keymap->control_mask, 0, 0, 0);
    roundtrip(s);
    const auto settled = Clock::now() + KEYMAP_SETTLE;
    while (Clock::now() < settled) pump(s, remaining_ms(settled));
  }

  static int remaining_ms(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
  }

  // The live session, connected now when there is none or the compositor went away.
  Session& live() {
    if (session_ && !session_->broken) return *session_;
    session_.reset();
    control_down_ = false;
    auto s = std::make_unique<Session>();
    s->seat = this;
    s->display = wl_display_connect(nullptr);
    if (s->display == nullptr) fail("no Wayland compositor answers");
    s->registry = wl_display_get_registry(s->display);
    wl_registry_add_listener(s->registry, &REGISTRY_LISTENER, s.get());
    roundtrip(*s);
    if (s->wl_seat_ == nullptr) fail("the compositor offers no seat");
    if (with_keyboard_) {
      if (s->keyboards == nullptr) fail("the compositor offers no virtual keyboard");
      s->keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s->keyboards, s->wl_seat_);
    }
    if (with_clipboard_ && s->data_control != nullptr) {
      s->device = zwlr_data_control_manager_v1_get_data_device(s->data_control, s->wl_seat_);
      zwlr_data_control_device_v1_add_listener(s->device, &DEVICE_LISTENER, s.get());
    }
    if (s->keyboard != nullptr) upload(*s, make_virtual_keymap(U""));
    session_ = std::move(s);
    wake();  // the event thread watches the new connection from now on
    return *session_;
  }

  Session& live_with_clipboard() {
    Session& s = live();
    if (s.device == nullptr) fail("the compositor offers no data control");
    return s;
  }

  void check(Session& s, bool ok) {
    if (ok) return;
    s.broken = true;
    wake();
    fail("the connection to the compositor was lost");
  }

  // Sends what is queued, waits up to timeout_ms for events (and for extra_fd to be readable),
  // handles them and feeds pending clipboard writes. Gives true when extra_fd is readable.
  bool pump(Session& s, int timeout_ms, int extra_fd = -1) {
    wl_display* d = s.display;
    while (wl_display_prepare_read(d) != 0) check(s, wl_display_dispatch_pending(d) >= 0);
    const bool flushed = wl_display_flush(d) >= 0;
    s.unsent = !flushed && errno == EAGAIN;  // the compositor reads slowly: send the rest later
    if (!flushed && !s.unsent) wl_display_cancel_read(d);
    check(s, flushed || s.unsent);
    std::vector<pollfd> fds{{wl_display_get_fd(d), static_cast<short>(s.unsent ? POLLIN | POLLOUT : POLLIN), 0}};
    for (const PendingWrite& w : s.writes) fds.push_back({w.fd, POLLOUT, 0});
    if (extra_fd >= 0) fds.push_back({extra_fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), timeout_ms);
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      check(s, wl_display_read_events(d) >= 0);
    } else {
      wl_display_cancel_read(d);
    }
    check(s, wl_display_dispatch_pending(d) >= 0);
    feed_writes(s);
    return extra_fd >= 0 && ready > 0 && fds.back().revents != 0;
  }

  static void feed_writes(Session& s) {
    for (auto it = s.writes.begin(); it != s.writes.end();) {
      PendingWrite& w = *it;
      bool finished = false;
      while (w.done < w.data->size()) {
        const ssize_t n = write_quietly(w.fd, w.data->data() + w.done, w.data->size() - w.done);
        if (n > 0) {
          w.done += static_cast<std::size_t>(n);
        } else {
          finished = !(n < 0 && (errno == EAGAIN || errno == EINTR));
          break;
        }
      }
      if (finished || w.done >= w.data->size()) {
        ::close(w.fd);
        it = s.writes.erase(it);
      } else {
        ++it;
      }
    }
  }

  void roundtrip(Session& s) {
    bool done = false;
    wl_callback* callback = wl_display_sync(s.display);
    wl_callback_add_listener(callback, &SYNC_LISTENER, &done);
    const auto deadline = Clock::now() + COMPOSITOR_TIMEOUT;
    try {
      while (!done) {
        if (Clock::now() >= deadline) {
          s.broken = true;
          fail("the compositor does not answer");
        }
        pump(s, remaining_ms(deadline));
      }
    } catch (...) {
      wl_callback_destroy(callback);
      throw;
    }
    wl_callback_destroy(callback);
  }

  // One format of an offer, read through the compositor from its owner (which may be us).
  std::string receive(Session& s, zwlr_data_control_offer_v1* offer, const std::string& type) {
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) fail("no pipe for the clipboard");
    ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);  // only our end: the owner may write as it likes
    zwlr_data_control_offer_v1_receive(offer, type.c_str(), pipe_fds[1]);
    ::close(pipe_fds[1]);
    std::string bytes;
    const auto deadline = Clock::now() + CLIPBOARD_READ_TIMEOUT;
    try {
      for (;;) {
        if (Clock::now() >= deadline) throw InputError("ClipboardError", "the clipboard's owner did not answer");
        if (!pump(s, remaining_ms(deadline), pipe_fds[0])) continue;
        char buffer[65536];
        const ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n == 0) break;
        if (n > 0) bytes.append(buffer, static_cast<std::size_t>(n));
        if (n < 0 && errno != EAGAIN && errno != EINTR) throw InputError("ClipboardError", "the clipboard read failed");
      }
    } catch (...) {
      ::close(pipe_fds[0]);
      throw;
    }
    ::close(pipe_fds[0]);
    return bytes;
  }

  // The event thread: reads events and feeds clipboard writes while no caller does.
  void run_events() {
    for (;;) {
      std::vector<pollfd> fds{{wake_fd_, POLLIN, 0}};
      {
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
        [[maybe_unused]] const ssize_t n = ::read(wake_fd_, &count, sizeof count);
      }
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      if (!session_ || session_->broken || fds.size() == 1) continue;
      try {
        pump(*session_, 0);
      } catch (...) {
        // The connection is marked broken; the next call connects again.
      }
    }
  }

  const bool with_keyboard_;
  const bool with_clipboard_;
  std::mutex mutex_;
  std::unique_ptr<Session> session_;
  std::vector<std::u32string> planned_;
  bool control_down_ = false;
  Clock::time_point last_char_{};
  int wake_fd_ = -1;
  bool stopping_ = false;
  std::thread events_;
};

void wake_events(Seat* seat) { seat->wake(); }

// ---- the seams ---------------------------------------------------------------------------------

class WaylandKeyboard : public Keyboard {
 public:
  explicit WaylandKeyboard(std::shared_ptr<Seat> seat) : seat_(std::move(seat)) {}
  void press(Key key) override { seat_->press(key); }
  void release(Key key) override { seat_->release(key); }
  void begin_typing(std::u32string_view text) override { seat_->begin_typing(text); }
  void type_char(char32_t c) override { seat_->type_char(c); }

 private:
  std::shared_ptr<Seat> seat_;
};

class WaylandClipboard : public Clipboard {
 public:
  explicit WaylandClipboard(std::shared_ptr<Seat> seat) : seat_(std::move(seat)) {}

  std::optional<std::string> read_text() override { return seat_->read_text(); }

  // A phrase goes with the hint that clipboard managers which keep a history honour (they skip
  // it as they skip a password manager's copies).
  void write_text(const std::string& text) override {
    Formats formats;
    for (const std::string& type : TEXT_TYPES) formats.emplace_back(type, text);
    formats.emplace_back(NOT_FOR_HISTORY, "secret");
    seat_->offer(std::move(formats));
  }

  std::optional<ClipboardContent> save() override { return seat_->save(); }

  void restore(const ClipboardContent& content) override {
    if (content.formats.empty()) {
      Formats formats;
      for (const std::string& type : TEXT_TYPES) formats.emplace_back(type, content.text);
      seat_->offer(std::move(formats));
    } else {
      seat_->offer(content.formats);
    }
  }

 private:
  std::shared_ptr<Seat> seat_;
};

}  // namespace

std::optional<WaylandGlobals> probe_wayland() {
  Session s;
  s.display = wl_display_connect(nullptr);
  if (s.display == nullptr) return std::nullopt;
  s.registry = wl_display_get_registry(s.display);
  wl_registry_add_listener(s.registry, &REGISTRY_LISTENER, &s);
  if (wl_display_roundtrip(s.display) < 0) return std::nullopt;
  return WaylandGlobals{s.wl_seat_ != nullptr, s.keyboards != nullptr, s.data_control != nullptr};
}

WaylandBackend make_wayland_backend(bool with_keyboard, bool with_clipboard) {
  auto seat = std::make_shared<Seat>(with_keyboard, with_clipboard);
  WaylandBackend backend;
  if (with_keyboard) backend.keyboard = std::make_unique<WaylandKeyboard>(seat);
  if (with_clipboard) backend.clipboard = std::make_shared<WaylandClipboard>(seat);
  return backend;
}

}  // namespace quenderlin::input
