#pragma once

#include <chrono>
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

// Every download directory's name begins with this.
inline constexpr const char* DOWNLOAD_DIR_PREFIX = "quenderlin-update-";

// Creates a new directory that only this user can enter (0700 on POSIX), with a unique name
// (DOWNLOAD_DIR_PREFIX and random characters) under the system's directory for temporary files.
// Throws std::runtime_error.
std::filesystem::path make_private_download_dir();

// Removes the download directories that earlier runs left in `temp` (a started installer cannot
// be removed by the run that started it, which ends right away): every directory of this user's
// whose name begins with DOWNLOAD_DIR_PREFIX; links and other users' directories are left alone,
// and so is one that cannot be removed now (its installer still runs). Never throws.
void sweep_download_dirs(const std::filesystem::path& temp) noexcept;

// At the start of tray mode: waits while a setup program still runs (on Windows it holds the
// setup mutex, and the file it runs from cannot be removed until it ends; at most a few
// minutes), then sweeps the system's directory for temporary files. Never throws.
void clean_up_earlier_downloads() noexcept;

// A directory of this user's, not a link (POSIX: owned by the effective user; Windows: not a
// reparse point, in the per-user temporary directory).
bool is_own_directory(const std::filesystem::path& dir) noexcept;

// Waits while another program holds the setup program's mutex, at most `limit`; nothing on
// POSIX, which has none.
void wait_while_a_setup_runs(std::chrono::seconds limit) noexcept;

// Starts the downloaded installer without waiting for it: made executable and run as a new
// process with no arguments on POSIX, the shell's default action on Windows. Throws
// std::runtime_error.
void start_installer(const std::filesystem::path& file);

}  // namespace quenderlin::system
