/*
 * Reads the foreground window's title as UTF-16 and narrows it, turning failures into empty text.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "input/text_injector.hpp"

namespace quenderlin::input {

std::string active_window_title() noexcept {
  try {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return {};
    const int n = GetWindowTextLengthW(window);
    if (n <= 0) return {};
    // The length excludes the terminator, so 5 characters need room for 6.
    std::vector<wchar_t> buffer(static_cast<std::size_t>(n) + 1, L'\0');
    const int length = GetWindowTextW(window, buffer.data(), n + 1);
    if (length <= 0) return {};
    return base::narrow(std::wstring_view(buffer.data(), static_cast<std::size_t>(length)));
  } catch (...) {
    // An allocation failure escaping this noexcept function would end the process.
    return {};
  }
}

}  // namespace quenderlin::input
