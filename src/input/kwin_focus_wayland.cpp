// Which window has the focus on KDE Plasma, asked of KWin through its scripting interface.
//
// KWin loads a script file that we write (in the user's runtime directory, mode 0600: KWin runs
// as the same user, and nobody else may change what it runs), runs it, and the script calls the
// method Report of an object that we export on our bus connection for the moment, with the
// active window's resource name and class. The call is dispatched in a main context of this
// thread's own, iterated while we wait; the script is unloaded and the file removed whatever
// happens.
#include <fcntl.h>
#include <gio/gio.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "input/kwin_focus.hpp"

namespace quenderlin::input {
namespace {

constexpr const char* KWIN_BUS = "org.kde.KWin";
constexpr const char* SCRIPTING_PATH = "/Scripting";
constexpr const char* SCRIPTING = "org.kde.kwin.Scripting";
constexpr const char* REPORT_INTERFACE = "org.quenderlin.FocusReport";
constexpr const char* REPORT_XML =
    "<node><interface name='org.quenderlin.FocusReport'><method name='Report'>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/></method></interface></node>";

struct Report {
  bool done = false;
  std::vector<std::string> classes;
};

void on_report(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
               GDBusMethodInvocation* invocation, gpointer data) {
  auto* report = static_cast<Report*>(data);
  if (g_strcmp0(method, "Report") == 0 && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
    const char* name = nullptr;
    const char* klass = nullptr;
    g_variant_get(parameters, "(&s&s)", &name, &klass);
    report->classes.clear();
    for (const char* text : {name, klass}) {
      if (text != nullptr && *text != '\0') report->classes.emplace_back(text);
    }
    report->done = true;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable REPORT_VTABLE{on_report, nullptr, nullptr, {}};

// KWin 5 names the active window activeClient, KWin 6 activeWindow.
std::string script_text(const std::string& bus_name, const std::string& path) {
  return "const w = workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient;\n"
         "callDBus('" +
         bus_name + "', '" + path + "', '" + REPORT_INTERFACE +
         "', 'Report', w ? String(w.resourceName) : '', w ? String(w.resourceClass) : '');\n";
}

// The script in a new file of its own; empty when it cannot be written.
std::string write_script(const std::string& text) {
  std::string path = std::string(g_get_user_runtime_dir()) + "/quenderlin-focus-XXXXXX.js";
  const int fd = ::mkostemps(path.data(), 3, O_CLOEXEC);  // mode 0600 from creation
  if (fd < 0) return {};
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  if (!written) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

bool call_scripting(GDBusConnection* bus, const char* method, GVariant* args, int timeout_ms, gint32* id = nullptr) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, KWIN_BUS, SCRIPTING_PATH, SCRIPTING, method, args, nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, timeout_ms, nullptr, &error);
  if (reply == nullptr) {
    g_error_free(error);
    return false;
  }
  if (id != nullptr && g_variant_is_of_type(reply, G_VARIANT_TYPE("(i)"))) g_variant_get(reply, "(i)", id);
  g_variant_unref(reply);
  return true;
}

std::optional<std::vector<std::string>> ask_kwin(GDBusConnection* bus, GMainContext* context,
                                                 std::chrono::milliseconds timeout) {
  // Each lookup has a connection of its own, so its unique name tells its script and object apart.
  std::string suffix = g_dbus_connection_get_unique_name(bus) + 1;  // without the leading ':'
  for (char& c : suffix) {
    if (c == '.') c = '_';
  }
  const std::string object_path = "/org/quenderlin/FocusReport" + suffix;
  const std::string plugin = "quenderlin_focus_" + std::to_string(::getpid()) + "_" + suffix;
  const int timeout_ms = static_cast<int>(timeout.count());

  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(REPORT_XML, nullptr);
  if (node == nullptr) return std::nullopt;
  Report report;
  const guint registration = g_dbus_connection_register_object(bus, object_path.c_str(), node->interfaces[0],
                                                               &REPORT_VTABLE, &report, nullptr, nullptr);
  g_dbus_node_info_unref(node);
  if (registration == 0) return std::nullopt;

  const std::string script = write_script(script_text(g_dbus_connection_get_unique_name(bus), object_path));
  gint32 id = -1;
  if (!script.empty() &&
      call_scripting(bus, "loadScript", g_variant_new("(ss)", script.c_str(), plugin.c_str()), timeout_ms, &id) &&
      id >= 0) {
    if (call_scripting(bus, "start", nullptr, timeout_ms)) {
      const auto deadline = std::chrono::steady_clock::now() + timeout;
      while (!report.done && std::chrono::steady_clock::now() < deadline) {
        if (!g_main_context_iteration(context, FALSE)) g_usleep(2000);
      }
    }
    call_scripting(bus, "unloadScript", g_variant_new("(s)", plugin.c_str()), timeout_ms);
  }
  if (!script.empty()) ::unlink(script.c_str());
  g_dbus_connection_unregister_object(bus, registration);
  if (!report.done) return std::nullopt;
  return std::move(report.classes);
}

}  // namespace

std::optional<std::vector<std::string>> kwin_active_window_classes(std::chrono::milliseconds timeout) noexcept {
  try {
    GError* error = nullptr;
    // A connection of our own: its method calls are dispatched in the context pushed here.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    GDBusConnection* bus = nullptr;
    if (address != nullptr && *address != '\0') {
      bus = g_dbus_connection_new_for_address_sync(
          address,
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, &error);
    }
    std::optional<std::vector<std::string>> classes;
    if (bus != nullptr) {
      g_dbus_connection_set_exit_on_close(bus, FALSE);
      classes = ask_kwin(bus, context, timeout);
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    } else if (error != nullptr) {
      g_error_free(error);
    }
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return classes;
  } catch (...) {
    return std::nullopt;
  }
}

std::unique_ptr<FocusedApp> make_kwin_focus() {
  class KwinFocus : public FocusedApp {
   public:
    std::vector<std::string> names() override {
      return kwin_active_window_classes().value_or(std::vector<std::string>{});
    }
  };
  return std::make_unique<KwinFocus>();
}

}  // namespace quenderlin::input
