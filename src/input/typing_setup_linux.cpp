// The backend choice on Linux: XTest in an X11 session; in a Wayland session the virtual
// keyboard where the compositor offers one (wlroots), else the RemoteDesktop portal (GNOME,
// KDE), else nothing.
#include <cstdlib>

#include "input/focused_app.hpp"
#include "input/kwin_focus.hpp"
#include "input/remote_desktop.hpp"
#include "input/text_injector.hpp"
#include "input/typing_backend.hpp"
#include "input/typing_context.hpp"
#include "input/typing_setup.hpp"
#include "input/wayland_focus.hpp"
#include "input/wayland_seat.hpp"

namespace quenderlin::input {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// A Wayland session with nothing to type through: every call fails.
class NoKeyboard : public Keyboard {
 public:
  void press(Key) override { fail(); }
  void release(Key) override { fail(); }
  void type_char(char32_t) override { fail(); }
  bool has_display() const override { return false; }

 private:
  [[noreturn]] static void fail() { throw InputError("KeyboardError", "the Wayland compositor offers no way to type"); }
};

// Who has the focus in a Wayland session, where the synthesiser cannot see windows: every lookup
// that a compositor of this kind may answer.
std::unique_ptr<FocusedApp> wayland_focused_app() {
  std::vector<std::unique_ptr<FocusedApp>> lookups;
  lookups.push_back(make_toplevel_focus());
  lookups.push_back(make_xwayland_focus());
  return all_of(std::move(lookups));
}

}  // namespace

PlatformTyping platform_typing(std::shared_ptr<Clipboard> gui_clipboard, const std::filesystem::path& config_dir) {
  const SessionFacts facts{environment("WAYLAND_DISPLAY"), environment("XDG_SESSION_TYPE"), false};
  if (detect_session(facts) != SessionKind::wayland) {
    auto keyboard = make_keyboard();  // XTest; without an X display it says so and fails
    const TypingBackend backend = keyboard->has_display() ? TypingBackend::xtest : TypingBackend::none;
    return {std::move(keyboard), std::move(gui_clipboard), backend_line(backend, true)};
  }
  const std::optional<WaylandGlobals> globals = probe_wayland();
  WaylandOffers offers;
  offers.compositor = globals.has_value();
  offers.virtual_keyboard = globals && globals->seat && globals->virtual_keyboard;
  if (!offers.virtual_keyboard) offers.portal = remote_desktop_portal_available();
  const bool data_control = globals && globals->seat && globals->data_control;
  const TypingBackend backend = choose_backend(SessionKind::wayland, offers);
  switch (backend) {
    case TypingBackend::virtual_keyboard: {
      WaylandBackend wayland = make_wayland_backend(true, data_control);
      return {with_focused_app(std::move(wayland.keyboard), wayland_focused_app()), std::move(wayland.clipboard),
              backend_line(backend, data_control)};
    }
    case TypingBackend::portal: {
      // KDE offers data control beside the portal (and no virtual keyboard to an ordinary
      // client); GNOME offers neither clipboard way, so there every phrase is typed key by key.
      // Of the portal's desktops only KWin tells which window is active.
      std::shared_ptr<Clipboard> clipboard;
      if (data_control) clipboard = make_wayland_backend(false, true).clipboard;
      return {with_focused_app(make_remote_desktop_keyboard(config_dir), make_kwin_focus()), std::move(clipboard),
              backend_line(backend, data_control)};
    }
    case TypingBackend::xtest:
    case TypingBackend::none:
      break;
  }
  return {std::make_unique<NoKeyboard>(), nullptr, backend_line(TypingBackend::none, false)};
}

}  // namespace quenderlin::input
