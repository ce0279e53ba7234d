// Typing through the RemoteDesktop portal (GNOME, KDE), over GDBus.
//
// The portal's requests answer through a Response signal on a request object whose path we
// know in advance (our unique bus name and a token of ours), so we subscribe before calling.
// Signals are delivered to a main context of the calling thread's own, iterated while we wait.
#include <gio/gio.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "input/remote_desktop.hpp"
#include "input/remote_desktop_token.hpp"
#include "input/typing_context.hpp"

namespace quenderlin::input {
namespace {

constexpr const char* PORTAL_BUS = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* REMOTE_DESKTOP = "org.freedesktop.portal.RemoteDesktop";
constexpr std::uint32_t DEVICE_KEYBOARD = 1;
constexpr std::uint32_t PERSIST_UNTIL_REVOKED = 2;
// The user answers the consent dialog of Start; the other requests answer at once.
constexpr std::chrono::seconds CONSENT_TIMEOUT{120};
constexpr std::chrono::seconds REQUEST_TIMEOUT{10};

[[noreturn]] void fail(const std::string& message) { throw InputError("PortalError", message); }

// The user said no in the consent dialog.
class Refusal : public InputError {
 public:
  using InputError::InputError;
};

struct ErrorFree {
  void operator()(GError* e) const { g_error_free(e); }
};
struct VariantFree {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantFree>;

std::string take_message(GError* error) {
  const std::unique_ptr<GError, ErrorFree> owned(error);
  return error != nullptr ? error->message : "unknown failure";
}

// ---- the active layout, read from the compositor's keymap for the seat ----------------------

struct LayoutReader {
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  std::optional<std::unordered_set<xkb_keysym_t>> keysyms;
};

void read_keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
  auto* reader = static_cast<LayoutReader*>(data);
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || size == 0) {
    ::close(fd);
    return;
  }
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return;
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = context ? xkb_keymap_new_from_buffer(context, static_cast<const char*>(mapped),
                                                            strnlen(static_cast<const char*>(mapped), size),
                                                            XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                               : nullptr;
  ::munmap(mapped, size);
  if (keymap != nullptr) {
    std::unordered_set<xkb_keysym_t> found;
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); ++code) {
      const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, code, 0);
      for (xkb_level_index_t level = 0; level < levels && level < 2; ++level) {  // plain and Shift
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
        for (int i = 0; i < n; ++i) found.insert(syms[i]);
      }
    }
    reader->keysyms = std::move(found);
    xkb_keymap_unref(keymap);
  }
  if (context != nullptr) xkb_context_unref(context);
}
void ignore_enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void ignore_leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void ignore_key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void ignore_modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
void ignore_repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener KEYBOARD_LISTENER{read_keymap, ignore_enter,     ignore_leave,
                                             ignore_key,  ignore_modifiers, ignore_repeat};

void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t) {
  auto* reader = static_cast<LayoutReader*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && reader->seat == nullptr) {
    reader->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}
void on_global_remove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener REGISTRY_LISTENER{on_global, on_global_remove};

// The keysyms of the seat's keymap, first layout, plain and with Shift; nullopt when the
// compositor does not tell.
std::optional<std::unordered_set<xkb_keysym_t>> active_layout_keysyms() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  if (name == nullptr || *name == '\0') name = "wayland-0";
  if (name[0] != '/' && std::getenv("XDG_RUNTIME_DIR") == nullptr) return std::nullopt;  // nowhere to look
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return std::nullopt;
  LayoutReader reader;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &REGISTRY_LISTENER, &reader);
  if (wl_display_roundtrip(display) >= 0 && reader.seat != nullptr) {
    reader.keyboard = wl_seat_get_keyboard(reader.seat);
    wl_keyboard_add_listener(reader.keyboard, &KEYBOARD_LISTENER, &reader);
    wl_display_roundtrip(display);
    wl_keyboard_destroy(reader.keyboard);
  }
  if (reader.seat != nullptr) wl_seat_destroy(reader.seat);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return reader.keysyms;
}

xkb_keysym_t keysym_of(Key key) {
  switch (key) {
    case Key::enter:
      return XKB_KEY_Return;
    case Key::backspace:
      return XKB_KEY_BackSpace;
    case Key::tab:
      return XKB_KEY_Tab;
    case Key::escape:
      return XKB_KEY_Escape;
    case Key::del:
      return XKB_KEY_Delete;
    case Key::up:
      return XKB_KEY_Up;
    case Key::down:
      return XKB_KEY_Down;
    case Key::left:
      return XKB_KEY_Left;
    case Key::right:
      return XKB_KEY_Right;
    case Key::home:
      return XKB_KEY_Home;
    case Key::end:
      return XKB_KEY_End;
    case Key::control:
      return XKB_KEY_Control_L;
    case Key::command:
      return XKB_KEY_Super_L;
    case Key::v:
      return XKB_KEY_v;
  }
  return XKB_KEY_NoSymbol;
}

xkb_keysym_t keysym_of_char(char32_t c) {
  if (c == U'\n' || c == U'\r') return XKB_KEY_Return;
  if (c == 0) return XKB_KEY_NoSymbol;
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

// ---- the portal session --------------------------------------------------------------------

struct Response {
  bool done = false;
  std::uint32_t code = 2;
  Variant results;
};

void on_response(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* parameters,
                 gpointer data) {
  auto* response = static_cast<Response*>(data);
  GVariant* results = nullptr;
  g_variant_get(parameters, "(u@a{sv})", &response->code, &results);
  response->results.reset(results);
  response->done = true;
}

class PortalKeyboard : public Keyboard {
 public:
  explicit PortalKeyboard(std::filesystem::path token_file) : token_file_(std::move(token_file)) {}
  ~PortalKeyboard() override {
    if (bus_ == nullptr) return;
    g_object_unref(bus_);
  }
  PortalKeyboard(const PortalKeyboard&) = delete;
  PortalKeyboard& operator=(const PortalKeyboard&) = delete;

  void press(Key key) override { notify(keysym_of(key), true); }
  void release(Key key) override { notify(keysym_of(key), false); }

  // The layout is read again for every run, so a change between phrases is followed. A phrase
  // with a character that the layout lacks fails here, before any of it is typed.
  void begin_typing(std::u32string_view text) override {
    std::lock_guard lock(mutex_);
    layout_ = active_layout_keysyms();
    layout_read_ = true;
    for (const char32_t c : text) {
      const xkb_keysym_t sym = keysym_of_char(c);
      if (sym != XKB_KEY_NoSymbol && !in_layout(sym)) throw_no_key();
    }
  }

  // Which window has the focus is asked of KWin (make_kwin_focus, the lookup that answers for
  // this keyboard); one that fails or times out leaves the window unknown, and the phrase is
  // then typed key by key: a terminal would lose a paste.
  bool unknown_window_is_terminal() const override { return true; }

  void type_char(char32_t c) override {
    const xkb_keysym_t sym = keysym_of_char(c);
    if (sym == XKB_KEY_NoSymbol) return;
    {
      std::lock_guard lock(mutex_);
      if (!layout_read_) layout_ = active_layout_keysyms();
      layout_read_ = true;
      if (!in_layout(sym)) throw_no_key();
    }
    notify(sym, true);
    notify(sym, false);
  }

 private:
  [[noreturn]] static void throw_no_key() {
    throw InputError("KeyboardError", "the active layout has no key for a character");
  }

  // Called with mutex_ held, the layout read.
  bool in_layout(xkb_keysym_t sym) const {
    if (layout_) return layout_->count(sym) != 0 || sym == XKB_KEY_Return || sym == XKB_KEY_Tab;
    return sym >= 0x20 && sym <= 0x7e;  // the layout is unknown: plain ASCII is on every Latin one
  }

  void notify(xkb_keysym_t sym, bool down) {
    std::lock_guard lock(mutex_);
    const std::string& session = live_session();
    GError* error = nullptr;
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    Variant reply(g_dbus_connection_call_sync(
        bus_, PORTAL_BUS, PORTAL_PATH, REMOTE_DESKTOP, "NotifyKeyboardKeysym",
        g_variant_new("(oa{sv}iu)", session.c_str(), &options, static_cast<gint32>(sym), down ? 1u : 0u), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    if (!reply) {
      session_.clear();
      fail("the portal refused a key: " + take_message(error));
    }
  }

  // The started session, made (with the user's consent) when there is none. A stored restore
  // token goes with the first try; should the session fail with it (other than by the user's
  // refusal), the token is dropped and the user asked. A refusal drops the token too.
  const std::string& live_session() {
    if (refused_) fail("the remote desktop portal was refused");
    if (!session_.empty()) return session_;
    connect_bus();
    if (version_ >= 2 && !token_loaded_) {
      restore_token_ = load_restore_token(token_file_);
      token_loaded_ = true;
    }
    try {
      session_ = start_session();
    } catch (const InputError&) {
      const bool retry = !refused_ && !restore_token_.empty();
      forget_token();
      if (!retry) throw;
      session_ = start_session();  // without the token the portal asks the user
    }
    return session_;
  }

  std::string start_session() {
    const std::string created = request(
        "CreateSession",
        [&](GVariantBuilder* options) {
          g_variant_builder_add(options, "{sv}", "session_handle_token", g_variant_new_string(next_token().c_str()));
          return g_variant_new("(a{sv})", options);
        },
        REQUEST_TIMEOUT, "session_handle");
    request(
        "SelectDevices",
        [&](GVariantBuilder* options) {
          g_variant_builder_add(options, "{sv}", "types", g_variant_new_uint32(DEVICE_KEYBOARD));
          if (version_ >= 2) {
            g_variant_builder_add(options, "{sv}", "persist_mode", g_variant_new_uint32(PERSIST_UNTIL_REVOKED));
            if (!restore_token_.empty()) {
              g_variant_builder_add(options, "{sv}", "restore_token", g_variant_new_string(restore_token_.c_str()));
            }
          }
          return g_variant_new("(oa{sv})", created.c_str(), options);
        },
        REQUEST_TIMEOUT);
    std::string token;
    try {
      token = request(
          "Start", [&](GVariantBuilder* options) { return g_variant_new("(osa{sv})", created.c_str(), "", options); },
          CONSENT_TIMEOUT, "restore_token");
    } catch (const Refusal&) {
      refused_ = true;
      throw;
    } catch (const InputError&) {
      // A start that failed without a token (the dialog unanswered, the portal ending it) is
      // taken as a refusal too, so that no phrase of this run raises the dialog again.
      if (restore_token_.empty()) refused_ = true;
      throw;
    }
    // A token is good for one start: the portal hands out the next one.
    if (version_ >= 2 && !token.empty() && token != restore_token_) {
      restore_token_ = token;
      store_restore_token(token_file_, restore_token_);
    }
    return created;
  }

  void forget_token() {
    if (restore_token_.empty()) return;
    restore_token_.clear();
    store_restore_token(token_file_, restore_token_);
  }

  // The session bus, connected anew once it has gone (a bus that ends must not end us with it).
  void connect_bus() {
    if (bus_ != nullptr && g_dbus_connection_is_closed(bus_)) {
      g_object_unref(bus_);
      bus_ = nullptr;
    }
    if (bus_ != nullptr) return;
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus_ == nullptr) fail("no session bus: " + take_message(error));
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    Variant reply(g_dbus_connection_call_sync(bus_, PORTAL_BUS, PORTAL_PATH, "org.freedesktop.DBus.Properties", "Get",
                                              g_variant_new("(ss)", REMOTE_DESKTOP, "version"), G_VARIANT_TYPE("(v)"),
                                              G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error));
    if (!reply) fail("the portal has no remote desktop: " + take_message(error));
    GVariant* value = nullptr;
    g_variant_get(reply.get(), "(v)", &value);
    const Variant owned(value);
    if (g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) version_ = g_variant_get_uint32(value);
  }

  std::string next_token() { return "quenderlin" + std::to_string(++tokens_); }

  // Calls a portal method that answers through a request object, waits for its Response and
  // gives the text member `wanted` of its results (empty when absent or not asked for).
  template <typename Args>
  std::string request(const char* method, Args make_args, std::chrono::seconds timeout, const char* wanted = nullptr) {
    const std::string token = next_token();
    std::string sender = g_dbus_connection_get_unique_name(bus_) + 1;  // without the leading ':'
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    const std::string path = std::string(PORTAL_PATH) + "/request/" + sender + "/" + token;

    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    Response response;
    const guint subscription =
        g_dbus_connection_signal_subscribe(bus_, PORTAL_BUS, "org.freedesktop.portal.Request", "Response", path.c_str(),
                                           nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response, &response, nullptr);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    GError* error = nullptr;
    Variant reply(g_dbus_connection_call_sync(bus_, PORTAL_BUS, PORTAL_PATH, REMOTE_DESKTOP, method,
                                              make_args(&options), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                                              nullptr, &error));
    std::string failure;
    if (!reply) {
      failure = std::string(method) + " failed: " + take_message(error);
    } else {
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      while (!response.done && std::chrono::steady_clock::now() < deadline) {
        if (!g_main_context_iteration(context, FALSE)) g_usleep(5000);
      }
      if (!response.done) failure = std::string(method) + " got no answer";
    }
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    if (!failure.empty()) fail(failure);
    if (response.code == 1)
      throw Refusal("PortalError", std::string("the user refused the remote desktop (") + method + ")");
    if (response.code != 0) fail(std::string("the remote desktop portal ended ") + method);
    if (wanted == nullptr || !response.results) return {};
    const char* text = nullptr;
    if (g_variant_lookup(response.results.get(), wanted, "&s", &text) && text != nullptr) return text;
    return {};
  }

  std::mutex mutex_;
  GDBusConnection* bus_ = nullptr;
  std::uint32_t version_ = 1;
  unsigned tokens_ = 0;
  std::string session_;
  const std::filesystem::path token_file_;
  std::string restore_token_;
  bool token_loaded_ = false;
  bool refused_ = false;
  std::optional<std::unordered_set<xkb_keysym_t>> layout_;
  bool layout_read_ = false;
};

}  // namespace

bool remote_desktop_portal_available() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    take_message(error);
    return false;
  }
  g_dbus_connection_set_exit_on_close(bus, FALSE);  // the shared connection: a bus that ends must not end us
  Variant reply(g_dbus_connection_call_sync(bus, PORTAL_BUS, PORTAL_PATH, "org.freedesktop.DBus.Properties", "Get",
                                            g_variant_new("(ss)", REMOTE_DESKTOP, "version"), G_VARIANT_TYPE("(v)"),
                                            G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
  if (!reply) take_message(error);
  g_object_unref(bus);
  return reply != nullptr;
}

std::unique_ptr<Keyboard> make_remote_desktop_keyboard(const std::filesystem::path& config_dir) {
  return std::make_unique<PortalKeyboard>(config_dir / REMOTE_DESKTOP_TOKEN_FILE);
}

}  // namespace quenderlin::input
