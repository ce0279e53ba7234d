#pragma once

#include <memory>
#include <string_view>
#include <string>
#include <vector>

namespace quenderlin::input {

// The keys that the synthesiser presses by name: the eleven named keys of the command route,
// and the modifiers and letter of the paste keystroke.
enum class Key { enter, backspace, tab, escape, del, up, down, left, right, home, end, control, command, v };

// The keyboard synthesiser: real key events into the window that has the focus. One instance
// lives for the whole process; the injector serialises its callers, so it is used by one thread
// at a time.
class Keyboard {
 public:
  virtual ~Keyboard() = default;

  virtual void press(Key key) = 0;
  virtual void release(Key key) = 0;

  // Starts a run of type_char over text, so that a synthesiser with keymaps of its own can make
  // them for the whole run at once (X11 maps all the scratch keycodes in one go, so that a
  // receiver meets one keymap change before the first key). Harmless to skip.
  virtual void begin_typing(std::u32string_view /*text*/) {}

  // Types one character (code point), whatever the active layout. Throws when it cannot.
  virtual void type_char(char32_t c) = 0;

  // Ends a run of type_char: undoes any temporary change made to type those characters (the
  // X11 scratch keycodes). Harmless when nothing was changed.
  virtual void finish_typing() {}

  // False when the synthesiser has no display to send events to; every call then throws.
  virtual bool has_display() const { return true; }

  // The class names of the window that will receive the keys (both halves of WM_CLASS on X11,
  // the window class on Windows); empty when they cannot be told. Never throws.
  virtual std::vector<std::string> focused_window_classes() { return {}; }

  // Whether a window whose classes cannot be told is to be taken for a terminal (typed per
  // character, never pasted into): so where the lookup asks another process, which may fail or
  // time out for any window; not where an empty answer means a window without a class.
  virtual bool unknown_window_is_terminal() const { return false; }
};

// The platform's synthesiser (XTest on X11, SendInput on Windows).
std::unique_ptr<Keyboard> make_keyboard();

}  // namespace quenderlin::input
