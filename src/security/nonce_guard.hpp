#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quenderlin::security {

inline constexpr std::int64_t CLOCK_SKEW_MS = 120000;

// Remembers the nonce of every accepted request for CLOCK_SKEW_MS, so a replay is refused.
class NonceGuard {
 public:
  // True when the nonce was not accepted within the window before now_ms; it is then remembered.
  // Prunes expired entries on every call. The test and the insertion are one atomic step.
  bool nonce_is_fresh(const std::string& nonce, std::int64_t now_ms);

  std::size_t size() const;

 private:
  mutable std::mutex nonce_lock_;
  std::unordered_map<std::string, std::int64_t> seen_nonces_;
  // The same entries ordered by first-seen time, so pruning visits only what it removes.
  std::multimap<std::int64_t, const std::string*> by_time_;
};

}  // namespace quenderlin::security
