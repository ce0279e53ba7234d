/*
 * Finds the running executable through the /proc/self/exe link, independent of argv[0] and the
 * working directory.
 */
#include <filesystem>

#include "system/executable_path.hpp"

namespace quenderlin::system {

std::string own_executable_path() {
  std::error_code ec;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : path.string();
}

}  // namespace quenderlin::system
