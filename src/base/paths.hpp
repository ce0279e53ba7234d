#pragma once

#include <filesystem>
#include <string>

namespace quenderlin::base {

// The user's home directory (HOME on POSIX, USERPROFILE on Windows).
std::filesystem::path home_dir();

// ".quenderlin" in the home directory: the secret, the logs and the pairing-code file live here.
inline std::filesystem::path config_dir() { return home_dir() / ".quenderlin"; }

// The line ending of text files that the program writes: CR LF on Windows, LF elsewhere.
const char* line_ending();

}  // namespace quenderlin::base
