/*
 * Appends time-stamped lines to the typing log, opening and closing the file for each one.
 */
#include "input/type_log.hpp"

#include <fstream>

#include "base/clock.hpp"
#include "base/paths.hpp"

namespace quenderlin::input {

std::string type_log_line(std::time_t when, const std::string& msg) {
  const std::string time = base::format_local_time(when, "%H:%M:%S");
  return (time.empty() ? "00:00:00" : time) + " " + msg + base::line_ending();
}

void type_log(const std::filesystem::path& file, const std::string& msg) noexcept {
  try {
    std::error_code ec;
    // The error_code overload returns false where the other would throw, so a missing directory
    // ends the call quietly.
    if (!std::filesystem::is_directory(file.parent_path(), ec)) return;
    const std::string line = type_log_line(std::time(nullptr), msg);
    // Binary mode keeps the line ending as type_log_line made it; text mode on Windows would
    // expand its LF once more.
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  } catch (...) {
  }
}

}  // namespace quenderlin::input
