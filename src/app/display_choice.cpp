/*
 * Turns the Qt platform setting, or failing that the session type, into an ordered list of
 * displays to try.
 */
#include "app/display.hpp"

namespace quenderlin::app {

std::vector<DisplayKind> displays_to_try(const DisplayFacts& facts) {
  const std::string& chosen = facts.qt_platform;
  if (chosen == "offscreen" || chosen == "minimal") return {DisplayKind::offscreen};
  // The prefix also takes variants such as wayland-egl.
  if (chosen.starts_with("wayland")) return {DisplayKind::wayland};
  if (chosen == "xcb") return {DisplayKind::x11};
  if (facts.wayland_session) return {DisplayKind::x11, DisplayKind::wayland};
  return {DisplayKind::x11};
}

}  // namespace quenderlin::app
