#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "security/random.hpp"
#include "system/download.hpp"

namespace quenderlin::system {

std::filesystem::path make_private_download_dir() {
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no directory for temporary files: " + ec.message());
  // The per-user temporary directory; a fresh name that CreateDirectoryW refuses when it exists.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto dir = temp / ("quenderlin-update-" + security::to_hex(security::random_bytes(8)));
    if (::CreateDirectoryW(dir.c_str(), nullptr)) return dir;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("could not create the download directory");
}

void start_installer(const std::filesystem::path& file) {
  // The shell's default verb, as a double-click would do; values above 32 mean success.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, file.parent_path().c_str(), SW_SHOWNORMAL));
  if (result <= 32) throw std::runtime_error("could not start the installer (error " + std::to_string(result) + ")");
}

}  // namespace quenderlin::system
