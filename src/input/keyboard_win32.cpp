// The Windows half of typing: SendInput for the keyboard synthesiser and for the one-call
// injection of a whole phrase, whose event list sendinput_typing.cpp builds.
#include <windows.h>

#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "input/keyboard.hpp"
#include "input/sendinput_typing.hpp"
#include "input/text_injector.hpp"

namespace quenderlin::input {
namespace {

static_assert(WIN_INPUT_KEYBOARD == INPUT_KEYBOARD);
static_assert(WIN_KEYEVENTF_KEYUP == KEYEVENTF_KEYUP);
static_assert(WIN_KEYEVENTF_UNICODE == KEYEVENTF_UNICODE);
static_assert(WIN_VK_RETURN == VK_RETURN);

std::string system_message(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD units =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out;
  if (units > 0 && text != nullptr) out = base::narrow(std::wstring_view(text, units));
  if (text != nullptr) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) out.pop_back();
  return out.empty() ? "unknown error" : out;
}

// The platform's record for one keyboard event (type INPUT_KEYBOARD, time 0, no extra info).
INPUT to_platform_input(const UnicodeInput& event) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = event.wVk;
  record.ki.wScan = event.wScan;
  record.ki.dwFlags = event.dwFlags;
  record.ki.time = 0;
  record.ki.dwExtraInfo = 0;
  return record;
}

// The records in one SendInput call: how many went in. Throws nothing.
UINT send_records(std::vector<INPUT>& records) {
  if (records.empty()) return 0;
  return SendInput(static_cast<UINT>(records.size()), records.data(), sizeof(INPUT));
}

[[noreturn]] void throw_short_count(UINT sent, std::size_t total) {
  // A refusal by the integrity-level check (UIPI) sets no error code; report it as access denied.
  DWORD code = GetLastError();
  if (code == 0) code = ERROR_ACCESS_DENIED;
  throw InputError("WindowsError", "[WinError " + std::to_string(code) + "] " + system_message(code) + " (" +
                                       std::to_string(sent) + " of " + std::to_string(total) + " events inserted)");
}

// Sends the records in one SendInput call; throws an InputError ("WindowsError", with the error
// code and its system message) when fewer were inserted than sent.
void send_inputs(std::vector<INPUT>& records) {
  const UINT sent = send_records(records);
  if (sent != records.size()) throw_short_count(sent, records.size());
}

// Sends the events in one SendInput call. When fewer went in than were sent, the keys that the
// inserted part put down and did not lift are let go first (as far as the system lets us), then
// the failure is thrown as above.
void send_events(const std::vector<UnicodeInput>& events) {
  std::vector<INPUT> records;
  records.reserve(events.size());
  for (const UnicodeInput& event : events) records.push_back(to_platform_input(event));
  const UINT sent = send_records(records);
  if (sent == records.size()) return;
  std::vector<INPUT> releases;
  for (const UnicodeInput& event : releases_after_short_count(events, sent)) {
    releases.push_back(to_platform_input(event));
  }
  const DWORD code = GetLastError();
  send_records(releases);
  SetLastError(code);
  throw_short_count(sent, records.size());
}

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
  std::vector<std::string> focused_window_classes() override {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return {};
    wchar_t name[256] = {};  // window class names are at most 256 characters long
    const int length = GetClassNameW(window, name, 256);
    if (length <= 0) return {};
    return {base::narrow(std::wstring_view(name, static_cast<std::size_t>(length)))};
  }
  void type_char(char32_t c) override {
    if (c == U'\n' || c == U'\r' || c == U'\t') {
      const WORD vk = virtual_key(c == U'\t' ? Key::tab : Key::enter);
      send_events({{vk, 0, 0}, {vk, 0, WIN_KEYEVENTF_KEYUP}});
      return;
    }
    send_events(build_unicode_inputs(std::u32string(1, c)));
  }
};

}  // namespace

void type_unicode_win(const std::u32string& text) { send_events(build_unicode_inputs(text)); }

TypeTextMethod platform_type_text() {
  return [](const std::string& text, TypingContext& tools) { type_text_via_sendinput(text, type_unicode_win, tools); };
}

std::unique_ptr<Keyboard> make_keyboard() { return std::make_unique<SendInputKeyboard>(); }

}  // namespace quenderlin::input
