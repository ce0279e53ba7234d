#include <windows.h>

#include <string>

#include "app/single_instance.hpp"
#include "base/atomic_file.hpp"

namespace quenderlin::app {

// The mutex is created owned by nobody: its existence is the lock, and it goes when the last
// handle closes, that is when this process ends.
std::unique_ptr<TrayInstance> TrayInstance::claim(const std::filesystem::path& config_dir) {
  auto file = config_dir / TRAY_LOCK_FILE;
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, TRAY_MUTEX_NAME);
  if (mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
    ::CloseHandle(mutex);
    return nullptr;
  }
  const auto handle = mutex != nullptr ? reinterpret_cast<std::intptr_t>(mutex) : -1;
  std::error_code ec;
  if (mutex != nullptr) std::filesystem::remove(file, ec);  // an earlier run's record; ours follows
  return std::unique_ptr<TrayInstance>(new TrayInstance(std::move(file), handle));
}

void TrayInstance::record_port(int port) noexcept {
  try {
    base::write_file_atomically(file_, std::to_string(port) + " " + std::to_string(::GetCurrentProcessId()));
  } catch (...) {
  }
}

bool process_running(long long pid) noexcept {
  if (pid <= 0 || pid > 0xFFFFFFFFLL) return false;
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

TrayInstance::~TrayInstance() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace quenderlin::app
