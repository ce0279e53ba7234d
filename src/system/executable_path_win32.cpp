/*
 * Asks Windows for the path of the running module, enlarging the buffer until the whole path fits,
 * and converts it to UTF-8.
 */
#include <windows.h>

#include <vector>

#include "base/utf16.hpp"
#include "system/executable_path.hpp"

namespace quenderlin::system {

std::string own_executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // The reported length excludes the terminator, so a complete path is shorter than the buffer;
    // an equal length means it was cut.
    if (length < buffer.size()) return base::narrow(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);  // the path was cut short
  }
}

}  // namespace quenderlin::system
