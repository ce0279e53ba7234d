#pragma once

#include <cmath>

namespace quenderlin::ui {

// Desktop sizes are rounded to the nearest integer with halves going to the even neighbour
// (22.5 gives 22, 7.5 gives 8) and truncated where a fraction is simply dropped.
inline int round_even(double value) {
  const double floor = std::floor(value);
  const double diff = value - floor;
  if (diff < 0.5) return static_cast<int>(floor);
  if (diff > 0.5) return static_cast<int>(floor) + 1;
  const auto f = static_cast<long long>(floor);
  return static_cast<int>(f % 2 == 0 ? f : f + 1);
}

inline int truncated(double value) { return static_cast<int>(value); }

}  // namespace quenderlin::ui
