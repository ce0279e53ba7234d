#pragma once

#include <string>
#include <string_view>

namespace quenderlin::system {

// The logon entry: a value under the current user's Run key.
inline constexpr const wchar_t* RUN_KEY = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
inline constexpr const wchar_t* RUN_VALUE = L"Quenderlin";

// The logon command for an executable and a control port: the path, then "--port" and the port
// only when it is not the default 8765; every piece that holds a blank is put in double quotes.
std::string autostart_command_for(std::string_view executable, long long port);

// The full path of this program's executable file as UTF-8; empty when the system cannot say.
std::string own_executable_path();

// The same for this program's own executable file (UTF-8).
std::string autostart_command(long long port);

// True when the "Start with Windows" logon entry exists. Always false on other systems.
bool autostart_enabled() noexcept;

// Creates (enable) or removes the logon entry for this executable and port; false on failure
// and on every system other than Windows.
bool autostart_set(bool enable, long long port) noexcept;

}  // namespace quenderlin::system
