#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace quenderlin::base {

// The user's home directory (HOME on POSIX, USERPROFILE on Windows).
std::filesystem::path home_dir();

// ".quenderlin" in the home directory: the secret, the logs and the pairing-code file live here.
inline std::filesystem::path config_dir() { return home_dir() / ".quenderlin"; }

// Creates the directory with its missing parents. On POSIX the directory itself is made private
// to the user (mode 0700), also when it already existed with a looser mode; Windows keeps the
// profile's ACLs, which already keep other users out. Sets ec on failure.
void make_private_directory(const std::filesystem::path& dir, std::error_code& ec);

// The line ending of text files that the program writes: CR LF on Windows, LF elsewhere.
const char* line_ending();

}  // namespace quenderlin::base
