/*
 * Picks the typing backend in two steps, first the session kind from the environment's facts, then
 * the backend from that kind and what the session offers, and words the console line for the
 * result. It probes nothing itself and works only on the values passed in.
 */
#include "input/typing_backend.hpp"

#include "input/text_injector.hpp"

namespace quenderlin::input {

SessionKind detect_session(const SessionFacts& facts) {
  // Tested before x_display, so a session with both displays counts as wayland. Either sign of
  // Wayland is enough.
  if (!facts.wayland_display.empty() || facts.session_type == "wayland") return SessionKind::wayland;
  return facts.x_display ? SessionKind::x11 : SessionKind::none;
}

TypingBackend choose_backend(SessionKind session, const WaylandOffers& offers) {
  switch (session) {
    case SessionKind::x11:
      return TypingBackend::xtest;
    case SessionKind::wayland:
      // Both flags are needed: a virtual keyboard without a compositor falls through to the
      // portal, and to none if that is absent too.
      if (offers.compositor && offers.virtual_keyboard) return TypingBackend::virtual_keyboard;
      if (offers.portal) return TypingBackend::portal;
      return TypingBackend::none;
    case SessionKind::none:
      break;
  }
  return TypingBackend::none;
}

std::string backend_line(TypingBackend backend, bool clipboard) {
  switch (backend) {
    case TypingBackend::xtest:
      return "  [input] x11: XTest\n";
    case TypingBackend::virtual_keyboard:
      return clipboard ? "  [input] wayland: virtual keyboard\n"
                       : "  [input] wayland: virtual keyboard (no data control: typed key by key)\n";
    case TypingBackend::portal:
      return clipboard ? "  [input] wayland: remote desktop portal, data-control clipboard\n"
                       : "  [input] wayland: remote desktop portal (no clipboard: typed key by key)\n";
    case TypingBackend::none:
      break;
  }
  return no_display_line();
}

}  // namespace quenderlin::input
