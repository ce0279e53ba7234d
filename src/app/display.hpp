#pragma once

#include <memory>

namespace quenderlin::app {

// A connection to the windowing system, kept open for as long as the hold lives. An X server
// with no other client resets itself when its last client leaves and refuses connections while
// it does, so a toolkit connecting right after a probe had closed would be refused (and Qt
// then ends the process). The probe therefore stays open until the toolkit has its own.
class DisplayHold {
 public:
  virtual ~DisplayHold() = default;
};

// A hold on the display, or nothing when the windowing system cannot be reached. When Qt was
// told to draw off screen there is nothing to reach, and the hold is empty.
std::unique_ptr<DisplayHold> hold_display();

// True when the windowing system can be reached (or Qt was told to draw off screen), so that the
// GUI toolkit can start without aborting the process.
inline bool display_available() { return hold_display() != nullptr; }

}  // namespace quenderlin::app
