/*
 * Stands in where there is no logon entry: it reads as absent, and a request to change it reports
 * failure.
 */
#include <filesystem>

#include "system/autostart.hpp"

namespace quenderlin::system {

bool autostart_enabled() noexcept { return false; }

bool autostart_set(bool, long long) noexcept { return false; }

std::string own_executable_path() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace quenderlin::system
