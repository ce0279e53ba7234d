// DPI awareness and the application identity, each looked up at run time so that the program
// starts on systems that lack the newer entry points. Every failure is ignored.
#include <windows.h>

#include "app/crash_log.hpp"

namespace quenderlin::app {
namespace {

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

}  // namespace quenderlin::app
