#pragma once

#include <mutex>

namespace quenderlin::net {

inline constexpr double REQUEST_PAIR_MIN_INTERVAL = 3.0;

// The rate limit of remotely requested pairing windows: at most one let through per interval.
class RequestPairGate {
 public:
  // True, and the time remembered, when the last request let through is at least
  // REQUEST_PAIR_MIN_INTERVAL seconds before now.
  bool let_through(double now);

 private:
  std::mutex pair_window_lock_;
  double last_pair_window_ = 0.0;
};

}  // namespace quenderlin::net
