#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quenderlin::input {

// The file in CONFIG_DIR that keeps the RemoteDesktop portal's restore token from one run of the
// program to the next, so that a portal of version 2 or later can start a session without
// asking the user again.
inline constexpr std::string_view REMOTE_DESKTOP_TOKEN_FILE = "remote_desktop_token";

// The longest token that is taken from the file; portals hand out UUIDs.
inline constexpr std::size_t MAX_RESTORE_TOKEN = 256;

// True for a text that can be a restore token: 1 to MAX_RESTORE_TOKEN characters of ASCII
// letters, digits, '-', '_' and '.'.
bool is_restore_token(std::string_view text);

// The token kept in `file`, or empty when there is none to trust: a missing, empty, unreadable
// or oversized file, one that is not a regular file (a symlink is never followed), or garbage.
// Never throws.
std::string load_restore_token(const std::filesystem::path& file) noexcept;

// Replaces the file with `token` (atomically, mode 0600); an empty token removes the file.
// A failure is ignored: the next run asks the user again.
void store_restore_token(const std::filesystem::path& file, const std::string& token) noexcept;

}  // namespace quenderlin::input
