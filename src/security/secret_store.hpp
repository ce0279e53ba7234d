#pragma once

#include <filesystem>
#include <string>

namespace quenderlin::security {

// Reads the shared secret from config.json in config_dir, or makes and stores a new one when
// the file is missing or unusable, or when reset is set. Throws std::system_error when the
// directory cannot be made or the file cannot be written.
std::string load_or_create_secret(bool reset, const std::filesystem::path& config_dir);

// Sets the file's mode to 0600 on POSIX; does nothing on Windows. Never fails.
void harden_perms(const std::filesystem::path& path);

// Writes the 78-byte secret document atomically: a private temporary file beside it, flushed to
// disk, then renamed over the target.
void write_secret_file(const std::filesystem::path& file, const std::string& secret);

// True when the text is hexadecimal digit pairs (either case, ASCII blanks between pairs allowed),
// the form that the signing key is decoded from.
bool is_hex_text(const std::string& text);

}  // namespace quenderlin::security
