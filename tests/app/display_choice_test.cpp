/*
 * Checks which displays are tried, and in which order, for a given Qt platform name and session
 * type. A recognized platform name decides alone, whatever the session; otherwise X11 comes first
 * and Wayland follows only in a Wayland session.
 */
#include <gtest/gtest.h>

#include "app/display.hpp"

namespace quenderlin::app {
namespace {

TEST(DisplayChoice, XwaylandFirstInAWaylandSessionAndAChosenPlatformAlone) {
  using K = DisplayKind;
  struct Case {
    DisplayFacts facts;
    std::vector<DisplayKind> order;
  };
  const std::vector<Case> cases = {
      {{"", false}, {K::x11}},
      {{"", true}, {K::x11, K::wayland}},
      {{"wayland", true}, {K::wayland}},
      {{"wayland-egl", false}, {K::wayland}},
      {{"xcb", true}, {K::x11}},
      {{"offscreen", true}, {K::offscreen}},
      {{"minimal", false}, {K::offscreen}},
      {{"vnc", true}, {K::x11, K::wayland}},  // a platform we do not reach ourselves: as if unset
  };
  for (const Case& c : cases) {
    EXPECT_EQ(displays_to_try(c.facts), c.order) << "'" << c.facts.qt_platform << "' " << c.facts.wayland_session;
  }
}

}  // namespace
}  // namespace quenderlin::app
