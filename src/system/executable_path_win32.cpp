#include <windows.h>

#include <vector>

#include "system/executable_path.hpp"

namespace quenderlin::sys {

std::string own_executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    if (length < buffer.size()) {
      const int bytes =
          ::WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(length), nullptr, 0, nullptr, nullptr);
      std::string text(static_cast<std::size_t>(bytes), '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, buffer.data(), static_cast<int>(length), text.data(), bytes, nullptr, nullptr);
      return text;
    }
    buffer.resize(buffer.size() * 2);  // the path was cut short
  }
}

}  // namespace quenderlin::sys
