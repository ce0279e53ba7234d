#pragma once

// The desktop library's face towards main: no Qt type appears here, so the core stays Qt-free.
#include <memory>

#include "app/desktop.hpp"
#include "app/event_loop.hpp"
#include "app/process_info.hpp"
#include "input/clipboard.hpp"

namespace quenderlin::security {
class Pairing;
}
namespace quenderlin::sys {
class UpdateSlot;
}

namespace quenderlin::ui {

struct QtSession {
  std::unique_ptr<app::EventLoop> loop;
  std::unique_ptr<app::Desktop> desktop;
  std::shared_ptr<input::Clipboard> clipboard;
};

// Makes the Qt application on the calling (main) thread, after checking that a display can be
// opened (Qt would abort the process otherwise). Nothing when there is no display.
std::unique_ptr<QtSession> start_qt_desktop(int& argc, char** argv, const app::ProcessInfo& info,
                                            security::Pairing& pairing, sys::UpdateSlot& updates);

// True when the windowing system can be reached (or Qt was told to draw off screen).
bool display_available();

}  // namespace quenderlin::ui
