/*
 * Does nothing, so callers can call connect_console without a platform check.
 */
#include "app/console.hpp"

namespace quenderlin::app {

void connect_console(bool) noexcept {}

}  // namespace quenderlin::app
