#pragma once

#include <cstdint>
#include <functional>

namespace quenderlin {

// Wall-clock seconds since the Unix epoch, with fraction: lifetimes, deadlines, rate limits.
double wall_seconds();

// Whole milliseconds since the Unix epoch, the fraction cut off: the clock on the wire.
std::int64_t wall_ms();

using SecondsClock = std::function<double()>;

}  // namespace quenderlin
