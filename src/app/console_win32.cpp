#include <windows.h>

#include <cstdio>

#include "app/console.hpp"

namespace quenderlin::app {
namespace {

bool leads_somewhere(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console of the starting process, or (allocate) a new one, hidden when `hide`; true when the
// process has one.
bool join_console(bool allocate, bool hide) {
  if (::AttachConsole(ATTACH_PARENT_PROCESS)) return true;
  if (::GetLastError() == ERROR_ACCESS_DENIED) return true;  // it has one already
  if (!allocate || !::AllocConsole()) return false;
  if (HWND window = ::GetConsoleWindow(); hide && window != nullptr) ::ShowWindow(window, SW_HIDE);
  return true;
}

}  // namespace

// Console mode always gets a console, also when its output goes to a pipe or a file: Ctrl+C reaches
// a process through its console. A console opened only for that shows no window.
void connect_console(bool allocate) noexcept {
  const bool out = leads_somewhere(STD_OUTPUT_HANDLE);
  const bool err = leads_somewhere(STD_ERROR_HANDLE);
  const bool in = leads_somewhere(STD_INPUT_HANDLE);
  if (out && !allocate) return;
  if (!join_console(allocate, out)) return;
  // The C runtime set its streams up at start, when there was nothing behind them.
  if (!out) (void)std::freopen("CONOUT$", "w", stdout);
  if (!err) (void)std::freopen("CONOUT$", "w", stderr);
  if (!in) (void)std::freopen("CONIN$", "r", stdin);
  ::SetConsoleOutputCP(CP_UTF8);
}

}  // namespace quenderlin::app
