#pragma once

#include <string>

namespace quenderlin::input {

// What console mode prints once when the keyboard synthesiser found no display, so that a user
// who started it over SSH knows why nothing will be typed. Ends in a line break.
std::string no_display_line();

}  // namespace quenderlin::input
