#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "input/keyboard.hpp"

namespace quenderlin::input {

// A keymap of our own for a virtual keyboard: every named key and the paste keystroke at fixed
// keycodes, then one keycode per character it was made for, each with that character's keysym
// at its only level (so no modifier is ever needed to type a character), and one keycode with
// no symbol at the very end.
//
// The last keycode stays unused because GTK 3 never matches a shortcut (Control+V, BackSpace,
// the arrows) on a keymap's highest keycode. Keycodes stay within 8..255, the range that
// Xwayland can pass on to X11 clients.
inline constexpr std::uint32_t KEYMAP_FIRST_CODE = 9;   // XKB keycode of the first fixed key
inline constexpr std::uint32_t KEYMAP_LAST_CODE = 255;  // the padding keycode
// Characters that one keymap holds beside the fixed keys.
std::size_t keymap_capacity();

struct VirtualKeymap {
  std::string text;                                   // XKB text form, as uploaded
  std::unordered_map<char32_t, std::uint32_t> chars;  // character -> evdev code (XKB keycode - 8)
  std::uint32_t control_mask = 0;                     // the Control modifier's bit in this keymap

  bool holds(char32_t c) const { return chars.count(c) != 0; }
  std::uint32_t code_of(Key key) const;  // evdev code of a fixed key
};

// The characters of text that need a keycode of their own, in order of first appearance and
// without repeats, cut into groups that fit one keymap each. Line breaks, TAB and every
// character that a fixed key already types ("v") need none; neither does a character that no
// keysym carries (NUL).
std::vector<std::u32string> keymap_groups(std::u32string_view text, std::size_t capacity = keymap_capacity());

// The keymap for the fixed keys and `chars` (at most keymap_capacity() of them), checked by
// compiling it. Throws an InputError when it does not compile.
VirtualKeymap make_virtual_keymap(std::u32string_view chars);

// The fixed key that types c (Return for line breaks, Tab, the "v" key), if any.
std::optional<Key> fixed_key_for(char32_t c);

}  // namespace quenderlin::input
