/*
 * Returns a fixed notice; whether a display exists is for the caller to check.
 */
#include "input/console_line.hpp"

namespace quenderlin::input {

std::string no_display_line() {
  return "  [input] no display could be opened: phrases and keys will not be typed into any window\n";
}

}  // namespace quenderlin::input
