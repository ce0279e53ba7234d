/*
 * Decides whether the focused window is a terminal by comparing the class names the keyboard
 * reports with the TERMINAL_EMULATORS table; one match is enough. Without names, or after an
 * exception, the keyboard's own default decides.
 */
#include "input/terminal_windows.hpp"

#include <algorithm>

namespace quenderlin::input {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool is_terminal_class(std::string_view name) {
  // Unused table slots are empty, so an empty class name would otherwise match one and count as a
  // terminal.
  if (name.empty()) return false;
  for (const TerminalEmulator& terminal : TERMINAL_EMULATORS) {
    for (const std::string_view known : terminal.window_classes) {
      if (same_ignoring_case(name, known)) return true;
    }
  }
  return false;
}

}  // namespace

bool is_terminal_window(const std::vector<std::string>& window_classes) {
  return std::any_of(window_classes.begin(), window_classes.end(),
                     [](const std::string& name) { return is_terminal_class(name); });
}

bool focus_is_terminal(Keyboard& keyboard) noexcept {
  try {
    const std::vector<std::string> classes = keyboard.focused_window_classes();
    if (classes.empty()) return keyboard.unknown_window_is_terminal();
    return is_terminal_window(classes);
  } catch (...) {
    // This call must not throw: an exception leaving a noexcept function ends the program.
    return keyboard.unknown_window_is_terminal();
  }
}

}  // namespace quenderlin::input
