#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <stdexcept>
#include <string>

#include "security/random.hpp"
#include "system/download.hpp"

namespace quenderlin::system {
namespace {

// Held by the setup program and the uninstaller while they run (packaging/windows/quenderlin.nsi).
constexpr const wchar_t* SETUP_MUTEX_NAME = L"Local\\QuenderlinSetup";
constexpr DWORD SETUP_POLL_MS = 500;

}  // namespace

std::filesystem::path make_private_download_dir() {
  std::error_code ec;
  const auto temp = std::filesystem::temp_directory_path(ec);
  if (ec) throw std::runtime_error("no directory for temporary files: " + ec.message());
  // The per-user temporary directory; a fresh name that CreateDirectoryW refuses when it exists.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const auto dir = temp / (DOWNLOAD_DIR_PREFIX + security::to_hex(security::random_bytes(8)));
    if (::CreateDirectoryW(dir.c_str(), nullptr)) return dir;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("could not create the download directory");
}

bool is_own_directory(const std::filesystem::path& dir) noexcept {
  const DWORD attributes = ::GetFileAttributesW(dir.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

void wait_while_a_setup_runs(std::chrono::seconds limit) noexcept {
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(limit.count()) * 1000;
  while (::GetTickCount64() < deadline) {
    HANDLE mutex = ::OpenMutexW(SYNCHRONIZE, FALSE, SETUP_MUTEX_NAME);
    if (mutex == nullptr) return;
    ::CloseHandle(mutex);
    ::Sleep(SETUP_POLL_MS);
  }
}

void start_installer(const std::filesystem::path& file) {
  // The shell's default verb, as a double-click would do; values above 32 mean success.
  const auto result = reinterpret_cast<INT_PTR>(
      ::ShellExecuteW(nullptr, nullptr, file.c_str(), nullptr, file.parent_path().c_str(), SW_SHOWNORMAL));
  if (result <= 32) throw std::runtime_error("could not start the installer (error " + std::to_string(result) + ")");
}

}  // namespace quenderlin::system
