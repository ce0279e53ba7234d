/*
 * Puts the content into a temporary file beside the target and moves it over the target as the
 * last step, so the target stays as it was until then. Writing, flushing and closing must succeed
 * in that order first. A failure after creation deletes the temporary and throws with the Win32
 * error code.
 */
#include <windows.h>

#include <string>
#include <system_error>

#include "base/utf16.hpp"
#include "base/atomic_file.hpp"

namespace quenderlin::base {
namespace {

// The code is passed in because cleanup between the failure and the throw may change GetLastError.
[[noreturn]] void fail(DWORD error, const std::string& what, const std::filesystem::path& path) {
  throw std::system_error(static_cast<int>(error), std::system_category(), what + " " + narrow(path.native()));
}

// A new file beside the target that no other writer can have opened: CREATE_NEW with a name made
// of the thread id and the performance counter, retried while the name is taken.
HANDLE create_temporary(const std::filesystem::path& target, std::filesystem::path& temp) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    LARGE_INTEGER now{};
    ::QueryPerformanceCounter(&now);
    const std::wstring suffix = L"." + std::to_wstring(::GetCurrentThreadId()) + L"." + std::to_wstring(now.QuadPart) +
                                L"." + std::to_wstring(attempt);
    temp = target.parent_path() / (L"." + target.filename().native() + suffix + L".tmp");
    const HANDLE file =
        ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    // Only a taken name is worth another attempt; a missing directory, for instance, fails at
    // once.
    if (::GetLastError() != ERROR_FILE_EXISTS) fail(::GetLastError(), "cannot create", temp);
  }
  fail(ERROR_FILE_EXISTS, "cannot create", temp);
}

void write_all(HANDLE file, std::string_view content, const std::filesystem::path& temp) {
  while (!content.empty()) {
    // WriteFile takes a 32-bit length, so 2.5 GiB goes out as 1, 1 and 0.5 GiB when each write is
    // complete.
    const DWORD chunk = content.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(content.size());
    DWORD written = 0;
    if (!::WriteFile(file, content.data(), chunk, &written, nullptr)) fail(::GetLastError(), "cannot write", temp);
    content.remove_prefix(written);
  }
}

}  // namespace

void write_file_atomically(const std::filesystem::path& target, std::string_view content) {
  std::filesystem::path temp;
  const HANDLE file = create_temporary(target, temp);
  try {
    write_all(file, content, temp);
    if (!::FlushFileBuffers(file)) fail(::GetLastError(), "cannot flush", temp);
  } catch (...) {
    ::CloseHandle(file);
    ::DeleteFileW(temp.c_str());
    throw;
  }
  // The handle was opened without sharing, so the move below would be refused while it is still
  // open.
  if (!::CloseHandle(file)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    fail(error, "cannot close", temp);
  }
  if (!::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = ::GetLastError();
    ::DeleteFileW(temp.c_str());
    fail(error, "cannot replace", target);
  }
}

}  // namespace quenderlin::base
