#pragma once

#include <filesystem>
#include <string>

namespace quenderlin::app {

// The user's home directory (HOME on POSIX, USERPROFILE on Windows).
std::filesystem::path home_dir();

// ".quenderlin" in the home directory: the secret, the logs and the pairing-code file live here.
std::filesystem::path config_dir();

// The line ending of text files that the program writes: CR LF on Windows, LF elsewhere.
const char* line_ending();

}  // namespace quenderlin::app
