/*
 * Grants the foreground right to any process, so no process id is needed.
 */
#include <windows.h>

#include "app/foreground.hpp"

namespace quenderlin::app {

void let_other_process_take_the_foreground() noexcept { ::AllowSetForegroundWindow(ASFW_ANY); }

}  // namespace quenderlin::app
