#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "input/keyboard.hpp"

namespace quenderlin::input {

// The named keys a phone may send, by upper-case name.
inline constexpr std::array<std::pair<std::string_view, Key>, 11> SPECIAL_KEYS{{
    {"ENTER", Key::enter},
    {"BACKSPACE", Key::backspace},
    {"TAB", Key::tab},
    {"ESCAPE", Key::escape},
    {"DELETE", Key::del},
    {"UP", Key::up},
    {"DOWN", Key::down},
    {"LEFT", Key::left},
    {"RIGHT", Key::right},
    {"HOME", Key::home},
    {"END", Key::end},
}};

// The key for a name in any case (Unicode upper-casing, so the dotless i and the long s count
// as I and S); nothing else is changed, blanks included.
std::optional<Key> find_special_key(const std::string& name);

// Presses and releases the named key, with no pause and no modifier; false, and nothing pressed,
// when the name is not in the table. A failure of the synthesiser passes through, after the key
// was let go.
bool send_key(const std::string& name, Keyboard& keyboard);

}  // namespace quenderlin::input
