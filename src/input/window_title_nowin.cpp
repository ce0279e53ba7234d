/*
 * Answers each title query with empty text, asking the system nothing.
 */
#include "input/window_title.hpp"

namespace quenderlin::input {

std::string active_window_title() noexcept { return {}; }

}  // namespace quenderlin::input
