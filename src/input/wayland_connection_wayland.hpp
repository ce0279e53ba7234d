#pragma once

// The one connection to the compositor that the Wayland virtual keyboard and the data-control
// clipboard share, with the event thread that serves it between calls.
//
// Every protocol call and every event handler runs with the connection's mutex held. Callers
// (the keyboard and the clipboard, serialised by the injector) send requests and read events
// themselves while they wait for something; between calls the event thread reads events and
// feeds the clipboard's data to whoever pastes it, because a Wayland clipboard lives only as long
// as its owner serves it.
#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/clipboard.hpp"
#include "input/keyboard.hpp"
#include "input/virtual_keymap.hpp"
#include "virtual-keyboard-unstable-v1-client.h"
#include "wlr-data-control-unstable-v1-client.h"

namespace quenderlin::input::wayland {

using Clock = std::chrono::steady_clock;
using Formats = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] void fail(const std::string& message);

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

class Connection;

// One live connection to the compositor. Owned by the Connection, touched only under its mutex.
struct Session {
  Connection* connection = nullptr;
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
  bool control_down = false;  // the virtual keyboard holds Control
  bool unsent = false;        // requests wait in our buffer for the compositor to read
  bool broken = false;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();
};

class Connection {
 public:
  Connection(bool with_keyboard, bool with_clipboard);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::mutex& mutex() { return mutex_; }

  // Under mutex(): the live session, connected now when there is none or the compositor went away.
  Session& live();

  // Under mutex(): sends what is queued, waits up to timeout_ms for events (and for extra_fd to
  // be readable), handles them and feeds pending clipboard writes. Gives true when extra_fd is
  // readable.
  bool pump(Session& s, int timeout_ms, int extra_fd = -1);
  // Under mutex(): waits until the compositor has handled everything sent so far.
  void roundtrip(Session& s);

  // Makes the event thread look again (at a new connection, or at writes to feed).
  void wake();

  static int remaining_ms(Clock::time_point until);

 private:
  void check(Session& s, bool ok);
  void run_events();

  const bool with_keyboard_;
  const bool with_clipboard_;
  std::mutex mutex_;
  std::unique_ptr<Session> session_;
  int wake_fd_ = -1;
  bool stopping_ = false;
  std::thread events_;
};

// The data-control half (wayland_clipboard_wayland.cpp): the device's events, and the writes of
// our clipboard's data to its readers.
const zwlr_data_control_device_v1_listener& data_control_device_listener();
void feed_clipboard_writes(Session& s);
std::shared_ptr<Clipboard> make_clipboard(std::shared_ptr<Connection> connection);

// The virtual keyboard (wayland_keyboard_wayland.cpp). upload_keymap, under the connection's
// mutex, makes map the keyboard's keymap and waits until receivers can have read it.
void upload_keymap(Connection& connection, Session& s, VirtualKeymap map);
std::unique_ptr<Keyboard> make_keyboard(std::shared_ptr<Connection> connection);

}  // namespace quenderlin::input::wayland
