/*
 * Reads the system and steady clocks as plain numbers, and formats a moment in two steps:
 * conversion to local time parts, then strftime into a fixed buffer.
 */
#include "base/clock.hpp"

#include <chrono>

namespace quenderlin::base {

// The platform's thread-safe local-time conversion (clock_posix.cpp, clock_win32.cpp).
bool to_local_time(std::time_t when, std::tm& out) noexcept;

double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::int64_t wall_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string format_local_time(std::time_t when, const char* format) {
  std::tm parts{};
  if (!to_local_time(when, parts)) return {};
  char text[64];
  // A result that does not fit with its terminator gives length 0, hence empty text; the buffer's
  // contents are unspecified then and are not read.
  const std::size_t length = std::strftime(text, sizeof text, format, &parts);
  return std::string(text, length);
}

}  // namespace quenderlin::base
