#include "input/type_log.hpp"

#include <fstream>

#include "app/paths.hpp"

namespace quenderlin::input {

std::string type_log_line(std::time_t when, const std::string& msg) {
  return local_time_of_day(when) + " " + msg + app::line_ending();
}

void type_log(const std::filesystem::path& file, const std::string& msg) noexcept {
  try {
    std::error_code ec;
    if (!std::filesystem::is_directory(file.parent_path(), ec)) return;
    const std::string line = type_log_line(std::time(nullptr), msg);
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
  } catch (...) {
  }
}

}  // namespace quenderlin::input
