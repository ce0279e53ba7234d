#include <vector>

#include "input/keyboard.hpp"
#include "input/send_input_win32.hpp"

namespace quenderlin::input {
namespace {

WORD virtual_key(Key key) {
  switch (key) {
    case Key::enter:
      return VK_RETURN;
    case Key::backspace:
      return VK_BACK;
    case Key::tab:
      return VK_TAB;
    case Key::escape:
      return VK_ESCAPE;
    case Key::del:
      return VK_DELETE;
    case Key::up:
      return VK_UP;
    case Key::down:
      return VK_DOWN;
    case Key::left:
      return VK_LEFT;
    case Key::right:
      return VK_RIGHT;
    case Key::home:
      return VK_HOME;
    case Key::end:
      return VK_END;
    case Key::control:
      return VK_CONTROL;
    case Key::command:
      return VK_LWIN;
    case Key::v:
      return 'V';
  }
  return 0;
}

// Keys of the navigation block need the extended flag, or they arrive as the keypad's keys.
bool is_extended(Key key) {
  switch (key) {
    case Key::del:
    case Key::up:
    case Key::down:
    case Key::left:
    case Key::right:
    case Key::home:
    case Key::end:
    case Key::command:
      return true;
    default:
      return false;
  }
}

void send_key_event(Key key, bool up) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = virtual_key(key);
  record.ki.wScan = static_cast<WORD>(MapVirtualKeyW(record.ki.wVk, MAPVK_VK_TO_VSC));
  record.ki.dwFlags = (up ? KEYEVENTF_KEYUP : 0) | (is_extended(key) ? KEYEVENTF_EXTENDEDKEY : 0);
  std::vector<INPUT> records{record};
  send_inputs(records);
}

// One character: line breaks and TAB as their keys, everything else as Unicode units.
class SendInputKeyboard : public Keyboard {
 public:
  void press(Key key) override { send_key_event(key, false); }
  void release(Key key) override { send_key_event(key, true); }
  void type_char(char32_t c) override {
    if (c == U'\n' || c == U'\r' || c == U'\t') {
      const Key key = c == U'\t' ? Key::tab : Key::enter;
      std::vector<INPUT> records{key_record(key, false), key_record(key, true)};
      send_inputs(records);
      return;
    }
    std::vector<INPUT> records;
    for (const UnicodeInput& event : build_unicode_inputs(std::u32string(1, c))) {
      records.push_back(to_platform_input(event));
    }
    send_inputs(records);
  }

 private:
  static INPUT key_record(Key key, bool up) {
    INPUT record{};
    record.type = INPUT_KEYBOARD;
    record.ki.wVk = virtual_key(key);
    record.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return record;
  }
};

}  // namespace

std::unique_ptr<Keyboard> make_keyboard() { return std::make_unique<SendInputKeyboard>(); }

}  // namespace quenderlin::input
