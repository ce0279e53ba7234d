#pragma once

#include <memory>

#include "app/desktop.hpp"
#include "app/process_info.hpp"
#include "input/clipboard.hpp"

namespace quenderlin::security {
class Pairing;
}
namespace quenderlin::system {
class UpdateSlot;
}

namespace quenderlin::ui {

// The tray and the pairing window, on the GUI thread.
std::unique_ptr<app::Desktop> make_qt_desktop(const app::ProcessInfo& info, security::Pairing& pairing,
                                              system::UpdateSlot& updates);

// The clipboard through QClipboard, reached from any thread.
std::shared_ptr<input::Clipboard> make_qt_clipboard();

}  // namespace quenderlin::ui
