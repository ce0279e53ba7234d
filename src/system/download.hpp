#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quenderlin::system {

// The installer's file name for a download address: the text after its last "/" (all of it when
// it holds none), undecoded and with any query kept; "Quenderlin-Setup.exe" when that text is
// empty, "." or "..", or holds "\" or ":".
std::string installer_file_name(std::string_view url);

// SHA-256 of the whole file as 64 lower-case hexadecimal digits. Throws std::runtime_error.
std::string sha256_file_hex(const std::filesystem::path& file);

// "checksum mismatch (expected {12}…, got {12}…)" with the first 12 characters of each digest.
std::string checksum_mismatch_message(std::string_view expected, std::string_view actual);

// Creates a new directory that only this user can enter (0700 on POSIX), with a unique name
// under the system's directory for temporary files. Throws std::runtime_error.
std::filesystem::path make_private_download_dir();

// Starts the downloaded installer without waiting for it: made executable and run as a new
// process with no arguments on POSIX, the shell's default action on Windows. Throws
// std::runtime_error.
void start_installer(const std::filesystem::path& file);

}  // namespace quenderlin::system
