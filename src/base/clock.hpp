#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace quenderlin::base {

// Wall-clock seconds since the Unix epoch, with fraction: lifetimes, deadlines, rate limits.
double wall_seconds();

// Whole milliseconds since the Unix epoch, the fraction cut off: the clock on the wire.
std::int64_t wall_ms();

// Seconds of a monotonic clock (no meaning of its own): deadlines that a clock change must not move.
double steady_seconds();

using SecondsClock = std::function<double()>;

// A moment in local time, formatted with strftime's format (at most 63 characters of output);
// empty text when the moment cannot be converted.
std::string format_local_time(std::time_t when, const char* format);

}  // namespace quenderlin::base
