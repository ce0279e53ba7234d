// The Wayland virtual keyboard (wlroots compositors), typing with keymaps of our own: named keys
// on a fixed map, other characters on maps made for the phrase's groups of characters.
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/typing_context.hpp"
#include "input/virtual_keymap.hpp"
#include "input/wayland_connection_wayland.hpp"

namespace quenderlin::input::wayland {
namespace {

// A receiving client reads a new keymap only when it handles the notice, and Xwayland passes it
// on to X11 clients later still: keys sent sooner would be read with the old one.
constexpr std::chrono::milliseconds KEYMAP_SETTLE{100};

std::uint32_t now_ms() {
  using namespace std::chrono;
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

class VirtualKeyboard : public Keyboard {
 public:
  explicit VirtualKeyboard(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

  void press(Key key) override { send_key(key, true); }
  void release(Key key) override { send_key(key, false); }

  void begin_typing(std::u32string_view text) override {
    std::lock_guard lock(connection_->mutex());
    planned_ = keymap_groups(text);
  }

  void type_char(char32_t c) override {
    if (const std::optional<Key> key = fixed_key_for(c)) {
      pace();
      press(*key);
      release(*key);
      return;
    }
    if (keymap_groups(std::u32string_view(&c, 1)).empty()) return;  // no keysym carries it (a NUL)
    pace();
    std::lock_guard lock(connection_->mutex());
    Session& s = connection_->live();
    if (!s.keymap || !s.keymap->holds(c)) upload_keymap(*connection_, s, keymap_for(c));
    const std::uint32_t code = s.keymap->chars.at(c);
    zwp_virtual_keyboard_v1_key(s.keyboard, now_ms(), code, WL_KEYBOARD_KEY_STATE_PRESSED);
    zwp_virtual_keyboard_v1_key(s.keyboard, now_ms(), code, WL_KEYBOARD_KEY_STATE_RELEASED);
    connection_->pump(s, 0);
  }

 private:
  // Real-time pacing of the per-character path: a receiver that gets a burst of key events at
  // full speed can fall behind until the compositor drops it.
  void pace() {
    std::this_thread::sleep_until(last_char_ + CHAR_PAUSE);
    last_char_ = Clock::now();
  }

  void send_key(Key key, bool down) {
    std::lock_guard lock(connection_->mutex());
    Session& s = connection_->live();
    zwp_virtual_keyboard_v1_key(s.keyboard, now_ms(), s.keymap->code_of(key),
                                down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    if (key == Key::control) {
      s.control_down = down;
      zwp_virtual_keyboard_v1_modifiers(s.keyboard, down ? s.keymap->control_mask : 0, 0, 0, 0);
    }
    connection_->pump(s, 0);
  }

  // The keymap to type c with: the planned group that holds it, or one made for it alone.
  VirtualKeymap keymap_for(char32_t c) const {
    for (const std::u32string& group : planned_) {
      if (group.find(c) != std::u32string::npos) return make_virtual_keymap(group);
    }
    return make_virtual_keymap(std::u32string(1, c));
  }

  std::shared_ptr<Connection> connection_;
  std::vector<std::u32string> planned_;
  Clock::time_point last_char_{};
};

}  // namespace

void upload_keymap(Connection& connection, Session& s, VirtualKeymap map) {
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
  if (s.control_down) zwp_virtual_keyboard_v1_modifiers(s.keyboard, s.keymap->control_mask, 0, 0, 0);
  connection.roundtrip(s);
  const auto settled = Clock::now() + KEYMAP_SETTLE;
  while (Clock::now() < settled) connection.pump(s, Connection::remaining_ms(settled));
}

std::unique_ptr<Keyboard> make_keyboard(std::shared_ptr<Connection> connection) {
  return std::make_unique<VirtualKeyboard>(std::move(connection));
}

}  // namespace quenderlin::input::wayland
