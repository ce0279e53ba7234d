// The logon entry in HKEY_CURRENT_USER\...\Run. Registry failures become false; the key is closed
// on every path by its holder.
#include <windows.h>

#include <string>
#include <vector>

#include "base/utf16.hpp"
#include "system/autostart.hpp"

namespace quenderlin::system {
namespace {

// Owns one registry key handle for its scope, so a return or an exception closes it. Copying is
// deleted because two holders would close the same handle twice.
class RunKey {
 public:
  // Opens RUN_KEY for reading, or for writing (creating it when missing).
  explicit RunKey(bool for_writing) noexcept {
    // Writing asks only for KEY_SET_VALUE, which covers both setting and deleting a value. The
    // read branch does not create a missing key, so a mere query leaves the registry unchanged.
    const LSTATUS status = for_writing
                               ? ::RegCreateKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                                   KEY_SET_VALUE, nullptr, &key_, nullptr)
                               : ::RegOpenKeyExW(HKEY_CURRENT_USER, RUN_KEY, 0, KEY_QUERY_VALUE, &key_);
    // A null handle is the sole sign of failure; callers test get() before use, and the destructor
    // skips it.
    if (status != ERROR_SUCCESS) key_ = nullptr;
  }
  ~RunKey() {
    if (key_ != nullptr) ::RegCloseKey(key_);
  }
  RunKey(const RunKey&) = delete;
  RunKey& operator=(const RunKey&) = delete;

  HKEY get() const noexcept { return key_; }

 private:
  HKEY key_ = nullptr;
};

std::wstring utf16_from_utf8(const std::string& text) {
  // The first call only counts the UTF-16 units, the second fills the string. The length is passed
  // explicitly, so the count includes no terminator.
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  return wide;
}

bool write_entry(HKEY key, long long port) {
  const std::wstring command = utf16_from_utf8(autostart_command(port));
  // REG_SZ data is sized in bytes and must include the terminating null: a command of 10 units is
  // stored as 22 bytes.
  const auto bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
  return ::RegSetValueExW(key, RUN_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()), bytes) ==
         ERROR_SUCCESS;
}

bool remove_entry(HKEY key) {
  const LSTATUS status = ::RegDeleteValueW(key, RUN_VALUE);
  // An entry that is already absent counts as removed, so disabling twice succeeds both times.
  return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

}  // namespace

bool autostart_enabled() noexcept {
  const RunKey key(false);
  if (key.get() == nullptr) return false;
  // The value's presence is what counts, whatever its type and data.
  return ::RegQueryValueExW(key.get(), RUN_VALUE, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

bool autostart_set(bool enable, long long port) noexcept {
  // Building the command allocates memory and may throw; an exception leaving this noexcept
  // function would end the process.
  try {
    const RunKey key(true);
    if (key.get() == nullptr) return false;
    return enable ? write_entry(key.get(), port) : remove_entry(key.get());
  } catch (...) {
    return false;
  }
}

std::string own_executable_path() {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means truncation, so only a smaller one is accepted. The
    // buffer grows from 260 to 520, 1040 and so on until the path fits.
    if (length < buffer.size()) return base::narrow(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);  // the path was cut short
  }
}

}  // namespace quenderlin::system
