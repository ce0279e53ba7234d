#pragma once

#include <filesystem>

namespace quenderlin::system {

// Opens the file with the application that the desktop associates with it: the shell's default
// action on Windows (returns at once), "open" on macOS and "xdg-open" elsewhere (started with the
// path as its one argument, never through a shell, and waited for). False only when the program
// or the shell's action could not be started; the opener's exit status is not examined.
bool open_file(const std::filesystem::path& path);

// The program that open_file starts; POSIX systems only.
const char* file_opener_program();

}  // namespace quenderlin::system
