#include <windows.h>
#include <shellapi.h>

#include <mutex>

#include "app/platform.hpp"
#include "base/threads.hpp"
#include "base/utf16.hpp"

namespace quenderlin::app {
namespace {

// The console control handler is a plain function, so the action it runs lives in a slot that it
// can reach. The slot is filled once, before any other thread exists, and only read afterwards.
struct InterruptSlot {
  std::once_flag fired;
  std::function<void()> handler;
};

InterruptSlot& interrupt_slot() {
  static InterruptSlot slot;
  return slot;
}

// Windows runs this on a thread of its own for every console event.
BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  base::run_guarded([] {
    InterruptSlot& slot = interrupt_slot();
    std::call_once(slot.fired, slot.handler);
  });
  return TRUE;
}

}  // namespace

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> args;
  for (int i = 0; i < count; ++i) args.push_back(base::narrow(wide[i]));
  ::LocalFree(wide);
  return args;
}

std::string read_hostname() {
  wchar_t name[256] = {};
  DWORD size = sizeof name / sizeof name[0];
  if (!::GetComputerNameExW(ComputerNameDnsHostname, name, &size) || size == 0) return "localhost";
  return base::narrow(std::wstring_view(name, size));
}

void switch_stdout_to_utf8() noexcept { ::SetConsoleOutputCP(CP_UTF8); }

void on_interrupt(std::function<void()> handler) {
  interrupt_slot().handler = std::move(handler);
  ::SetConsoleCtrlHandler(on_console_event, TRUE);
}

}  // namespace quenderlin::app
