/*
 * Loads the desktop plugin and calls its entry while a probe connection holds the display open; a
 * failed step gives null.
 */
#include <dlfcn.h>

#include <filesystem>

#include "app/desktop_session.hpp"
#include "app/display.hpp"
#include "system/autostart.hpp"

namespace quenderlin::app {
namespace {

std::filesystem::path plugin_path() {
  const std::filesystem::path exe = system::own_executable_path();
  // With no known executable path this gives "./quenderlin-desktop.so"; the slash makes dlopen
  // take it as a path and not search the library directories.
  return (exe.empty() ? std::filesystem::path(".") : exe.parent_path()) / "quenderlin-desktop.so";
}

}  // namespace

std::unique_ptr<DesktopSession> start_desktop(int& argc, char** argv, const ProcessInfo& info,
                                              security::Pairing& pairing, system::UpdateSlot& updates) {
  // Held until Qt has connected on its own (see DisplayHold).
  const std::unique_ptr<DisplayHold> display = hold_display();
  if (!display) return nullptr;
  // RTLD_NOW resolves the symbols here, so a missing Qt library gives null instead of a failure in
  // a later call.
  void* plugin = dlopen(plugin_path().c_str(), RTLD_NOW | RTLD_LOCAL);  // kept open for the process
  if (plugin == nullptr) return nullptr;
  const auto entry = reinterpret_cast<DesktopPluginEntry>(dlsym(plugin, DESKTOP_PLUGIN_ENTRY));
  if (entry == nullptr) return nullptr;
  return std::unique_ptr<DesktopSession>(entry(&argc, argv, &info, &pairing, &updates));
}

}  // namespace quenderlin::app
