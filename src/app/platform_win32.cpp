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

constexpr int PROCESS_PER_MONITOR_DPI_AWARE_LEVEL = 2;
constexpr const wchar_t* APP_USER_MODEL_ID = L"com.quenderlin.server";

using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDPIAwareFn = BOOL(WINAPI*)();
using SetAppUserModelIdFn = HRESULT(WINAPI*)(PCWSTR);

// The entry point in a system library, loaded if need be; nullptr when either is missing.
FARPROC system_entry(const wchar_t* library, const char* name) noexcept {
  HMODULE module = ::GetModuleHandleW(library);
  if (module == nullptr) module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  return module == nullptr ? nullptr : ::GetProcAddress(module, name);
}

template <typename Fn>
Fn entry_as(FARPROC entry) noexcept {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(entry));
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

void set_dpi_awareness() noexcept {
  if (const FARPROC entry = system_entry(L"shcore.dll", "SetProcessDpiAwareness")) {
    entry_as<SetProcessDpiAwarenessFn>(entry)(PROCESS_PER_MONITOR_DPI_AWARE_LEVEL);  // result ignored
    return;
  }
  if (const FARPROC entry = system_entry(L"user32.dll", "SetProcessDPIAware")) {
    entry_as<SetProcessDPIAwareFn>(entry)();
  }
}

void set_app_user_model_id() noexcept {
  if (const FARPROC entry = system_entry(L"shell32.dll", "SetCurrentProcessExplicitAppUserModelID")) {
    entry_as<SetAppUserModelIdFn>(entry)(APP_USER_MODEL_ID);
  }
}

void ignore_broken_pipes() noexcept {}

}  // namespace quenderlin::app
