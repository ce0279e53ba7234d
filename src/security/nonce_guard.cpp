#include "security/nonce_guard.hpp"

namespace quenderlin::security {

bool NonceGuard::nonce_is_fresh(const std::string& nonce, std::int64_t now_ms) {
  std::lock_guard guard(nonce_lock_);
  // Every entry with now_ms - t > CLOCK_SKEW_MS goes, whatever order the clock gave them in.
  while (!by_time_.empty() && now_ms - by_time_.begin()->first > CLOCK_SKEW_MS) {
    seen_nonces_.erase(*by_time_.begin()->second);
    by_time_.erase(by_time_.begin());
  }
  const auto [it, inserted] = seen_nonces_.emplace(nonce, now_ms);
  if (inserted) by_time_.emplace(now_ms, &it->first);
  return inserted;
}

std::size_t NonceGuard::size() const {
  std::lock_guard guard(nonce_lock_);
  return seen_nonces_.size();
}

}  // namespace quenderlin::security
