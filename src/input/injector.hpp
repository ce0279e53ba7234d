#pragma once

#include <string>

namespace quenderlin::input {

// What the command and status routes need of the input layer. The real one types into the
// focused window and serialises type_text and send_key itself, so that two requests never type
// at once; tests use a recording fake.
class Injector {
 public:
  virtual ~Injector() = default;

  // Types the phrase into the focused window. Throws when even the last resort failed.
  virtual void type_text(const std::string& text) = 0;

  // Presses the named key (any case); false when the name is not in the table.
  virtual bool send_key(const std::string& name) = 0;

  // The focused window's title; empty where the platform does not tell it.
  virtual std::string active_window_title() = 0;

  // False when there is no display to type into (the keyboard synthesiser could not open one).
  virtual bool has_display() const { return true; }

  // What console mode prints once before the banner about who types (or that nothing can);
  // empty or ending in a line break.
  virtual std::string console_line() const { return {}; }
};

}  // namespace quenderlin::input
