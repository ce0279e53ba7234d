/*
 * Reads a window's scale and darkens its title bar through functions looked up at run time, so the
 * program still starts on a Windows that lacks them. A missing function leads to the next choice
 * or to no action, not to an error.
 */
#include <windows.h>

#include "ui/platform/window_chrome.hpp"

namespace quenderlin::ui {
namespace {

// The outer frame: the parent of the handle when it has one, else the handle itself.
HWND outer_frame(std::uintptr_t window) {
  HWND hwnd = reinterpret_cast<HWND>(window);
  HWND parent = GetParent(hwnd);
  return parent != nullptr ? parent : hwnd;
}

// Null when the library or the function is absent. The library is not released, so the returned
// pointer stays callable.
template <typename Fn>
Fn library_function(const wchar_t* library, const char* name) {
  HMODULE module = LoadLibraryW(library);
  if (module == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

std::optional<double> win_scale(std::uintptr_t window) noexcept {
  using DpiForWindow = UINT(WINAPI*)(HWND);
  using DpiForSystem = UINT(WINAPI*)();
  if (window == 0) return 1.0;
  UINT dpi = 0;
  if (auto for_window = library_function<DpiForWindow>(L"user32.dll", "GetDpiForWindow")) {
    dpi = for_window(outer_frame(window));
  } else if (auto for_system = library_function<DpiForSystem>(L"user32.dll", "GetDpiForSystem")) {
    dpi = for_system();
  }
  // A DPI of 144 gives 1.5; with no function found, or a failed call returning 0, the scale is
  // 1.0.
  if (dpi == 0) dpi = 96;
  return dpi / 96.0;
}

void dark_titlebar(std::uintptr_t window) noexcept {
  using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
  if (window == 0) return;
  auto set_attribute = library_function<SetAttribute>(L"dwmapi.dll", "DwmSetWindowAttribute");
  if (set_attribute == nullptr) return;
  const HWND frame = outer_frame(window);
  const int on = 1;
  // Both attribute numbers are tried and their results ignored, since a system may reject one of
  // them.
  set_attribute(frame, 20, &on, sizeof(on));  // immersive dark mode
  set_attribute(frame, 19, &on, sizeof(on));  // the same before Windows 10 20H1
}

bool has_tool_window_style() noexcept { return true; }

}  // namespace quenderlin::ui
