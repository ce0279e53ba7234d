#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace quenderlin::input
