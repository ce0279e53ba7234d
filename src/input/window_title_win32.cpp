#include <windows.h>

#include <string>
#include <vector>

#include "input/window_title.hpp"

namespace quenderlin::input {
namespace {

std::string to_utf8(const wchar_t* text, int units) {
  if (units <= 0) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, units, out.data(), bytes, nullptr, nullptr);
  return out;
}

}  // namespace

std::string active_window_title() noexcept {
  try {
    HWND window = GetForegroundWindow();
    if (window == nullptr) return {};
    const int n = GetWindowTextLengthW(window);
    if (n <= 0) return {};
    std::vector<wchar_t> buffer(static_cast<std::size_t>(n) + 1, L'\0');
    GetWindowTextW(window, buffer.data(), n + 1);
    buffer.back() = L'\0';
    int length = 0;
    while (length < n && buffer[static_cast<std::size_t>(length)] != L'\0') ++length;
    return to_utf8(buffer.data(), length);
  } catch (...) {
    return {};
  }
}

}  // namespace quenderlin::input
