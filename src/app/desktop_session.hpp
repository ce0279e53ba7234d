#pragma once

#include <memory>

#include "app/desktop.hpp"
#include "app/event_loop.hpp"
#include "app/process_info.hpp"
#include "input/clipboard.hpp"

namespace quenderlin::security {
class Pairing;
}
namespace quenderlin::system {
class UpdateSlot;
}

namespace quenderlin::app {

// What the GUI toolkit gives the rest of the program once it runs: its event loop (which then
// owns the main thread), the desktop (tray and pairing window) and the clipboard.
struct DesktopSession {
  std::unique_ptr<EventLoop> loop;
  std::unique_ptr<Desktop> desktop;
  std::shared_ptr<input::Clipboard> clipboard;
};

// Loads the desktop plugin (the Qt half of the program, built beside the executable) and starts
// the toolkit on the calling thread, but only when a display can be opened: without one, Qt is
// never loaded. Nothing when there is no display, no plugin or no toolkit.
std::unique_ptr<DesktopSession> start_desktop(int& argc, char** argv, const ProcessInfo& info,
                                              security::Pairing& pairing, system::UpdateSlot& updates);

// The entry point that the plugin exports, and its signature.
inline constexpr const char* DESKTOP_PLUGIN_ENTRY = "quenderlin_start_desktop";
using DesktopPluginEntry = DesktopSession* (*)(int* argc, char** argv, const ProcessInfo* info,
                                               security::Pairing* pairing, system::UpdateSlot* updates);

}  // namespace quenderlin::app
