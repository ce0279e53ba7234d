// The tray's update action without the tray (the Windows build has none yet): one check of the
// manifest at QUENDERLIN_UPDATE_URL, then the download, check and start of the installer it
// offers, through the updater's own functions. Prints the started file, or the failure line
// that the tray prints; exit status 0 started, 1 failed, 3 no update offered.
#include <cstdio>
#include <exception>
#include <string>

#include "system/updater.hpp"

int main() {
  using namespace quenderlin;
  system::UpdateSlot slot;
  system::check_for_update(slot);
  const auto info = slot.get();
  if (!info) {
    std::puts("no update");
    return 3;
  }
  try {
    const std::string path = system::download_and_install_update(*info);
    std::printf("started %s\n", path.c_str());
    return 0;
  } catch (const std::exception& e) {
    std::printf("  [update] failed: %s\n", e.what());
    return 1;
  }
}
