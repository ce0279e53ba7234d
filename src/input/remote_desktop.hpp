#pragma once

#include <filesystem>
#include <memory>

#include "input/keyboard.hpp"

namespace quenderlin::input {

// True when the session bus has a desktop portal that offers RemoteDesktop.
bool remote_desktop_portal_available();

// The keyboard on GNOME and KDE: the RemoteDesktop portal of xdg-desktop-portal, with one
// session (and so one consent) for the life of the process, made on first use. Named keys and
// the characters of the active layout go through it as keysyms; a character that the layout
// lacks cannot be typed this way (the compositor would drop it), so type_char throws for it.
// A refused consent is remembered: every later call throws at once. From version 2 of the portal
// on, the session's restore token is kept in `config_dir` and passed on the next run, so that
// the user is asked once, not at every start.
std::unique_ptr<Keyboard> make_remote_desktop_keyboard(const std::filesystem::path& config_dir);

}  // namespace quenderlin::input
