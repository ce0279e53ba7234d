/*
 * Reads the system clock, which can jump when the time is set, so differences may even be
 * negative.
 */
#include "app/clock.hpp"

#include <chrono>

namespace quenderlin {

double wall_seconds() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

std::int64_t wall_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace quenderlin
