#include "security/pairing.hpp"

#include <cstdio>

#include "security/constant_time.hpp"
#include "security/random.hpp"

namespace quenderlin::security {

Pairing::Pairing(base::SecondsClock clock) : clock_(std::move(clock)) {}

std::string Pairing::open(double ttl) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random_below(1000000)));
  const std::string code = digits;
  std::lock_guard guard(lock_);
  code_ = code;
  expiry_ = clock_() + ttl;
  attempts_ = 0;
  consumed_ = false;
  return code;
}

CodeResult Pairing::try_code(std::string_view candidate) {
  std::lock_guard guard(lock_);
  if (!code_ || clock_() > expiry_) return CodeResult::no_pairing;
  if (attempts_ >= PAIR_MAX_ATTEMPTS) {
    code_.reset();
    return CodeResult::no_pairing;
  }
  if (equal_in_constant_time(candidate, *code_)) {
    code_.reset();
    consumed_ = true;
    return CodeResult::right;
  }
  ++attempts_;
  return CodeResult::wrong;
}

Pairing::Snapshot Pairing::snapshot() const {
  std::lock_guard guard(lock_);
  return Snapshot{code_, expiry_, consumed_, clock_()};
}

}  // namespace quenderlin::security
