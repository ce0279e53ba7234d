#pragma once

#include <string>

namespace quenderlin::input {

// The title of the top-level foreground window (UTF-8), or empty text; never fails. Empty on
// every system but Windows.
std::string active_window_title() noexcept;

}  // namespace quenderlin::input
