#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quenderlin::app {

// The windowing system that the GUI toolkit is to draw on.
enum class DisplayKind {
  offscreen,  // the user told Qt to draw off screen: nothing to reach
  native,     // the platform's own (Windows)
  x11,        // an X server, also Xwayland's in a Wayland session
  wayland,    // the Wayland compositor itself
};

// A connection to the windowing system, kept open for as long as the hold lives. An X server
// with no other client resets itself when its last client leaves and refuses connections while
// it does, so a toolkit connecting right after a probe had closed would be refused (and Qt
// then ends the process). The probe therefore stays open until the toolkit has its own.
class DisplayHold {
 public:
  explicit DisplayHold(DisplayKind kind) : kind_(kind) {}
  virtual ~DisplayHold() = default;
  DisplayHold(const DisplayHold&) = delete;
  DisplayHold& operator=(const DisplayHold&) = delete;

  DisplayKind kind() const { return kind_; }

 private:
  DisplayKind kind_;
};

// A hold on the display that was really reached, or nothing when none can be: the toolkit must
// then not start, since Qt ends the process when its platform cannot connect.
std::unique_ptr<DisplayHold> hold_display();

// True when the windowing system can be reached (or Qt was told to draw off screen), so that the
// GUI toolkit can start without aborting the process.
inline bool display_available() { return hold_display() != nullptr; }

// What decides where the toolkit may draw on Linux.
struct DisplayFacts {
  std::string qt_platform;  // QT_QPA_PLATFORM as the user set it
  bool wayland_session = false;
};

// The windowing systems to try, in order. In a Wayland session the X display is Xwayland's, and
// it comes first: there the pairing window keeps its size, its place and its place above other
// windows, which the Wayland protocols leave to the compositor; the compositor itself comes next.
// A platform the user chose is tried alone.
std::vector<DisplayKind> displays_to_try(const DisplayFacts& facts);

}  // namespace quenderlin::app
