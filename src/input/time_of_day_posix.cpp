/*
 * Formats a moment as local HH:MM:SS through localtime_r, which fills the caller's own struct,
 * with "00:00:00" on failure.
 */
#include <ctime>

#include "input/type_log.hpp"

namespace quenderlin::input {

std::string local_time_of_day(std::time_t when) {
  std::tm parts{};
  if (localtime_r(&when, &parts) == nullptr) return "00:00:00";
  char text[16];
  return std::strftime(text, sizeof text, "%H:%M:%S", &parts) ? text : "00:00:00";
}

}  // namespace quenderlin::input
