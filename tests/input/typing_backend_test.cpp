/*
 * Runs a table of desktop situations through two steps: the session is detected from the
 * environment's facts, then a typing backend is chosen from that session and what the compositor
 * offers. The detected session, not the expected one, feeds the second step, so a row tests the
 * two together.
 */
#include "input/typing_backend.hpp"

#include <gtest/gtest.h>

namespace quenderlin::input {
namespace {

TEST(TypingBackend, SessionAndOffersChooseTheBackend) {
  struct Case {
    const char* what;
    SessionFacts facts;
    WaylandOffers offers;
    SessionKind session;
    TypingBackend backend;
  };
  // The three differ only in the second and third offer: the second leads to the virtual keyboard,
  // the third to the portal, and the first alone to no backend.
  const WaylandOffers wlroots{true, true, false};
  const WaylandOffers gnome{true, false, true};
  const WaylandOffers bare{true, false, false};
  // Wayland wins over X11 when both are there, as with Xwayland: a Wayland display name or the
  // session type is enough by itself.
  const std::vector<Case> cases = {
      {"X11 only", {"", "x11", true}, {}, SessionKind::x11, TypingBackend::xtest},
      {"X11 without a session type", {"", "", true}, {}, SessionKind::x11, TypingBackend::xtest},
      {"wlroots with Xwayland",
       {"wayland-1", "wayland", true},
       wlroots,
       SessionKind::wayland,
       TypingBackend::virtual_keyboard},
      {"wlroots without Xwayland",
       {"wayland-1", "", false},
       wlroots,
       SessionKind::wayland,
       TypingBackend::virtual_keyboard},
      {"GNOME with Xwayland", {"wayland-0", "wayland", true}, gnome, SessionKind::wayland, TypingBackend::portal},
      {"session type alone", {"", "wayland", true}, gnome, SessionKind::wayland, TypingBackend::portal},
      {"a compositor with neither", {"wayland-0", "wayland", true}, bare, SessionKind::wayland, TypingBackend::none},
      {"no compositor answers", {"wayland-9", "wayland", true}, {}, SessionKind::wayland, TypingBackend::none},
      {"neither", {"", "tty", false}, {}, SessionKind::none, TypingBackend::none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SessionKind session = detect_session(c.facts);
    EXPECT_EQ(session, c.session);
    EXPECT_EQ(choose_backend(session, c.offers), c.backend);
  }
}

}  // namespace
}  // namespace quenderlin::input
