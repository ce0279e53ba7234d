#pragma once

// The desktop library's face towards main: no Qt type appears here, so the core stays Qt-free.
#include <memory>

#include "app/desktop_session.hpp"

namespace quenderlin::security {
class Pairing;
}
namespace quenderlin::system {
class UpdateSlot;
}

namespace quenderlin::ui {

using QtSession = app::DesktopSession;

// Makes the Qt application on the calling (main) thread, after checking that a display can be
// opened (Qt would abort the process otherwise). Nothing when there is no display.
std::unique_ptr<QtSession> start_qt_desktop(int& argc, char** argv, const app::ProcessInfo& info,
                                            security::Pairing& pairing, system::UpdateSlot& updates);

}  // namespace quenderlin::ui
