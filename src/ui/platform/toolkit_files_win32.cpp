/*
 * Checks for Qt's platform plugin relative to the executable, not the working directory; an
 * unknown executable path or a file system error counts as missing.
 */
#include <filesystem>
#include <system_error>

#include "system/autostart.hpp"
#include "ui/platform/toolkit_files.hpp"

namespace quenderlin::ui {

bool toolkit_files_present(app::DisplayKind) {
  const std::string exe = system::own_executable_path();
  if (exe.empty()) return false;
  const std::u8string utf8(exe.begin(), exe.end());
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::path(utf8).parent_path() / "platforms" / "qwindows.dll", ec);
}

}  // namespace quenderlin::ui
