#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>

#include "base/clock.hpp"
#include "input/clipboard.hpp"
#include "input/keyboard.hpp"

namespace quenderlin::input {

using std::chrono::milliseconds;

// The fixed pauses and time-outs of text injection.
inline constexpr int SENDINPUT_ATTEMPTS = 2;
inline constexpr milliseconds SENDINPUT_RETRY_PAUSE{30};
inline constexpr milliseconds CHAR_PAUSE{8};
inline constexpr double CLIPBOARD_CONFIRM_TIMEOUT = 0.6;  // seconds, from the first write
inline constexpr milliseconds CLIPBOARD_RETRY_PAUSE{20};
inline constexpr milliseconds MODIFIER_PAUSE{20};
inline constexpr milliseconds RESTORE_WAIT{150};
// How long after the paste keystroke the earlier content may wait for a slow target to fetch the
// text, where the clipboard can tell that it has.
inline constexpr milliseconds PASTE_FETCH_WAIT{1000};

using Pause = std::function<void(milliseconds)>;
using LogLine = std::function<void(const std::string&)>;

// What the typing functions work with. main makes one over the real devices; tests make one
// over recording fakes, with a pause that only advances a fake clock.
struct TypingContext {
  Keyboard& keyboard;
  Clipboard* clipboard = nullptr;  // null: no clipboard in this session
  Pause pause;
  base::SecondsClock now;  // monotonic seconds, for the clipboard deadline
  LogLine log;             // one line of the typing log
};

// A failure of text injection that carries its kind, for the typing log.
class InputError : public std::runtime_error {
 public:
  InputError(std::string kind, const std::string& message) : std::runtime_error(message), kind_(std::move(kind)) {}
  const std::string& kind() const { return kind_; }

 private:
  std::string kind_;
};

inline constexpr const char* CLIPBOARD_NOT_CONFIRMED = "clipboard write could not be confirmed";

// One line naming the failure's kind and carrying its message: "ClipboardError: ...".
std::string describe_error(std::exception_ptr error);

}  // namespace quenderlin::input
