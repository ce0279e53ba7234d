#pragma once

#include <ctime>
#include <filesystem>
#include <string>

namespace quenderlin::input {

// "type.log" in the configuration directory: one line per failure of the first method, never
// the typed text.
inline constexpr const char* TYPE_LOG = "type.log";

// Appends "HH:MM:SS msg" and the platform's line ending to `file`. Never creates the directory
// and never fails: any failure means nothing is written.
void type_log(const std::filesystem::path& file, const std::string& msg) noexcept;

// The line as type_log writes it, for a moment given in seconds since the epoch.
std::string type_log_line(std::time_t when, const std::string& msg);

}  // namespace quenderlin::input
