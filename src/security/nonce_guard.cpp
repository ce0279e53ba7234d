#include "security/nonce_guard.hpp"

namespace quenderlin::security {

bool NonceGuard::nonce_is_fresh(const std::string& nonce, std::int64_t now_ms) {
  std::lock_guard guard(nonce_lock_);
  std::erase_if(seen_nonces_, [now_ms](const auto& entry) { return now_ms - entry.second > CLOCK_SKEW_MS; });
  return seen_nonces_.emplace(nonce, now_ms).second;
}

std::size_t NonceGuard::size() const {
  std::lock_guard guard(nonce_lock_);
  return seen_nonces_.size();
}

}  // namespace quenderlin::security
