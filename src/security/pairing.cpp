#include "security/pairing.hpp"

#include <cstdio>

#include "security/constant_time.hpp"
#include "security/random.hpp"

namespace quenderlin::security {
namespace {

// The draw is made before the lock is taken.
std::string draw_code() {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random_below(1000000)));
  return digits;
}

}  // namespace

Pairing::Pairing(base::SecondsClock clock) : clock_(std::move(clock)) {}

std::string Pairing::open_locked(std::string code, double ttl) {
  code_ = code;
  expiry_ = clock_() + ttl;
  attempts_ = 0;
  consumed_ = false;
  return code;
}

std::string Pairing::open(double ttl) {
  std::string code = draw_code();
  std::lock_guard guard(lock_);
  stopped_ = false;
  wrong_times_.clear();
  return open_locked(std::move(code), ttl);
}

std::optional<std::string> Pairing::renew(double ttl) {
  std::string code = draw_code();
  std::lock_guard guard(lock_);
  if (stopped_) return std::nullopt;
  return open_locked(std::move(code), ttl);
}

CodeResult Pairing::try_code(std::string_view candidate) {
  std::lock_guard guard(lock_);
  const double now = clock_();
  if (stopped_ || !code_ || now > expiry_) return CodeResult::no_pairing;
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
  while (!wrong_times_.empty() && now - wrong_times_.front() > PAIR_WRONG_BUDGET_SPAN) wrong_times_.pop_front();
  wrong_times_.push_back(now);
  if (wrong_times_.size() >= static_cast<std::size_t>(PAIR_WRONG_BUDGET)) {
    stopped_ = true;
    code_.reset();
  }
  return CodeResult::wrong;
}

Pairing::Snapshot Pairing::snapshot() const {
  std::lock_guard guard(lock_);
  return Snapshot{code_, expiry_, consumed_, clock_(), stopped_};
}

}  // namespace quenderlin::security
