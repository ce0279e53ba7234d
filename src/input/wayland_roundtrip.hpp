#pragma once

#include <chrono>

struct wl_display;

namespace quenderlin::input {

// Sends a sync and handles events until the compositor answers it, for at most `limit`. False
// when the connection failed or the answer did not come in time (a socket that accepts and then
// says nothing must not hold the caller for ever).
bool roundtrip_within(wl_display* display, std::chrono::milliseconds limit);

}  // namespace quenderlin::input
