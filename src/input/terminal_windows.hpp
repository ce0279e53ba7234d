#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "input/keyboard.hpp"

namespace quenderlin::input {

// Terminal emulators do not paste on Control+V: they hand the keystroke to the program inside,
// which gets a ^V and no text. A phrase for a terminal is therefore typed per character.
//
// A terminal is known by the class of the focused window: on X11 either half of its WM_CLASS
// (instance or class name), on KDE Plasma KWin's resource name or class (the executable's name
// and the Wayland app id), on Windows the class of the foreground window. Names compare without
// regard to ASCII case, so "XTerm" is xterm's and "St" is st's.
struct TerminalEmulator {
  std::string_view program;
  std::array<std::string_view, 2> window_classes;  // an unused slot is empty
};

inline constexpr std::array<TerminalEmulator, 14> TERMINAL_EMULATORS{{
    {"xterm", {"xterm"}},
    {"URxvt", {"urxvt"}},
    {"GNOME Terminal", {"gnome-terminal", "gnome-terminal-server"}},
    {"Konsole", {"konsole", "org.kde.konsole"}},
    {"Xfce Terminal", {"xfce4-terminal"}},
    {"foot", {"foot", "footclient"}},
    {"Alacritty", {"alacritty"}},
    {"kitty", {"kitty"}},
    {"WezTerm", {"org.wezfurlong.wezterm", "wezterm"}},
    {"Tilix", {"tilix", "com.gexperts.tilix"}},
    {"Terminator", {"terminator"}},
    {"st", {"st", "st-256color"}},
    {"Windows console host", {"ConsoleWindowClass"}},
    {"Windows Terminal", {"CASCADIA_HOSTING_WINDOW_CLASS"}},
}};

// True when one of the focused window's class names is a terminal emulator's.
bool is_terminal_window(const std::vector<std::string>& window_classes);

// True when the window that has the focus is a terminal emulator's. When that cannot be told,
// the keyboard's unknown_window_is_terminal decides.
bool focus_is_terminal(Keyboard& keyboard) noexcept;

}  // namespace quenderlin::input
