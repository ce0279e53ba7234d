/*
 * Implements AppendFile on Windows with one handle, stored as an integer so that the shared header
 * needs no Windows types, and cast back at each use.
 */
#include <windows.h>

#include <cstdint>
#include <system_error>

#include "security/append_file.hpp"

namespace quenderlin::security {

// The file inherits the access rights of the user's profile directory; the handle is not
// inheritable (no SECURITY_ATTRIBUTES).
AppendFile::AppendFile(const std::filesystem::path& path)
    : handle_(reinterpret_cast<std::intptr_t>(::CreateFileW(path.c_str(), FILE_APPEND_DATA,
                                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr))) {
  // CreateFileW signals failure with INVALID_HANDLE_VALUE, not null, so a null test would miss it.
  if (reinterpret_cast<HANDLE>(handle_) == INVALID_HANDLE_VALUE) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "CreateFileW");
  }
}

AppendFile::~AppendFile() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

void AppendFile::append(std::string_view bytes) {
  DWORD written = 0;
  // The handle has append access without general write access, so the data goes to the end and no
  // seek is needed.
  if (!::WriteFile(reinterpret_cast<HANDLE>(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                   nullptr) ||
      written != bytes.size()) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), "WriteFile");
  }
}

}  // namespace quenderlin::security
