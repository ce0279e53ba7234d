#pragma once

// The Windows typing path in its portable half: the SendInput event list and the retry order,
// built and tested on every platform. The half that calls Windows is in keyboard_win32.cpp.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "input/typing_context.hpp"

namespace quenderlin::input {

// The values of the Windows keyboard-event constants, so that the event list can be built (and
// tested) anywhere; the Windows sender checks them against the platform's own.
inline constexpr std::uint32_t WIN_INPUT_KEYBOARD = 1;
inline constexpr std::uint32_t WIN_KEYEVENTF_KEYUP = 0x0002;
inline constexpr std::uint32_t WIN_KEYEVENTF_UNICODE = 0x0004;
inline constexpr std::uint16_t WIN_VK_RETURN = 0x0D;

// One keyboard event record of SendInput: type is always INPUT_KEYBOARD, time and extra info 0.
struct UnicodeInput {
  std::uint16_t wVk = 0;
  std::uint16_t wScan = 0;
  std::uint32_t dwFlags = 0;
  bool operator==(const UnicodeInput&) const = default;
};

// The event list for text: CR LF and lone CR become LF, LF becomes Enter down and up, every other
// character its UTF-16 units as Unicode events (a surrogate pair: high down, high up, low down,
// low up).
std::vector<UnicodeInput> build_unicode_inputs(const std::u32string& text);

// When SendInput inserted only the first `inserted` records of `sent`, the key-up records that
// let go of every key those put down and did not lift again (an Enter, a Unicode unit), in the
// order of their downs; nothing when every down was followed by its up.
std::vector<UnicodeInput> releases_after_short_count(const std::vector<UnicodeInput>& sent, std::size_t inserted);

// type_unicode_win: the whole text in one SendInput call; throws an InputError when fewer
// events were inserted than sent.
using UnicodeTyper = std::function<void(const std::u32string& text)>;

// Builds the event list for text and sends it in one SendInput call; nothing for an empty list.
// Throws an InputError ("WindowsError") with the error code and its system message when fewer
// events were inserted than sent, after letting go of any key that was left down. Windows only.
void type_unicode_win(const std::u32string& text);

// type_text on Windows: two attempts of the one-call injection, 30 ms after each failed one,
// then per-character typing of the text as received. A terminal (the console host, Windows
// Terminal) gets per-character typing at once.
void type_text_via_sendinput(const std::string& text, const UnicodeTyper& type_unicode_win, TypingContext& tools);

}  // namespace quenderlin::input
