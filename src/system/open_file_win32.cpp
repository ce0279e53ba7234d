/*
 * Asks the shell for the file's default action; ShellExecuteW signals success by a value above 32.
 */
#include <windows.h>
#include <shellapi.h>

#include "system/open_file.hpp"

namespace quenderlin::system {

bool open_file(const std::filesystem::path& path) {
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, nullptr, path.wstring().c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  return result > 32;
}

}  // namespace quenderlin::system
