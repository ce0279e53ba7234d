#include "app/desktop_session.hpp"
#include "app/display.hpp"

// The Qt desktop is linked into the Windows program (Qt's DLLs sit beside it); its entry is the
// one the Linux plugin exports. A build without Qt links an entry that gives nothing.
extern "C" quenderlin::app::DesktopSession* quenderlin_start_desktop(int* argc, char** argv,
                                                                     const quenderlin::app::ProcessInfo* info,
                                                                     quenderlin::security::Pairing* pairing,
                                                                     quenderlin::system::UpdateSlot* updates);

namespace quenderlin::app {

std::unique_ptr<DesktopSession> start_desktop(int& argc, char** argv, const ProcessInfo& info,
                                              security::Pairing& pairing, system::UpdateSlot& updates) {
  if (!display_available()) return nullptr;
  return std::unique_ptr<DesktopSession>(quenderlin_start_desktop(&argc, argv, &info, &pairing, &updates));
}

}  // namespace quenderlin::app
