/*
 * Measures from the last call let through, under a lock, so refusals never lengthen the wait.
 */
#include "net/request_pair_gate.hpp"

namespace quenderlin::net {

bool RequestPairGate::let_through(double now) {
  std::lock_guard guard(pair_window_lock_);
  if (now - last_pair_window_ < REQUEST_PAIR_MIN_INTERVAL) return false;
  last_pair_window_ = now;
  return true;
}

}  // namespace quenderlin::net
