#pragma once

namespace quenderlin::app {

// True when the windowing system can be reached (or Qt was told to draw off screen), so that the
// GUI toolkit can start without aborting the process.
bool display_available();

}  // namespace quenderlin::app
