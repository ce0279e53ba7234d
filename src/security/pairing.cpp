/*
 * Holds one short-lived pairing code and limits how often it can be guessed. Opening or renewing
 * installs a code with its expiry; try_code checks that it is live, then the source's own limits,
 * then the digits, and charges a miss to both the source and a shared budget. When the shared
 * budget is spent pairing stops, and only open starts it again. Methods ending in _locked expect
 * their caller to hold lock_.
 */
#include "security/pairing.hpp"

#include <algorithm>
#include <cstdio>

#include "security/constant_time.hpp"
#include "security/random.hpp"

namespace quenderlin::security {
namespace {

// The draw is made before the lock is taken.
std::string draw_code() {
  // Room for six digits and the terminating zero: the draw is at most 999999, and 42 becomes
  // "000042".
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06u", static_cast<unsigned>(random_below(1000000)));
  return digits;
}

std::string dotted(std::uint32_t address) {
  return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
         std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

}  // namespace

std::string source_list(const std::vector<std::uint32_t>& sources, std::size_t named) {
  // A single source beyond `named` is written out instead of "and 1 more": with named = 3, four
  // sources are all listed, while five give three and "and 2 more".
  const std::size_t shown = sources.size() > named + 1 ? named : sources.size();
  std::string text;
  for (std::size_t i = 0; i < shown; ++i) {
    if (i > 0) text += i + 1 == shown && shown == sources.size() ? " and " : ", ";
    text += dotted(sources[i]);
  }
  if (shown < sources.size()) text += " and " + std::to_string(sources.size() - shown) + " more";
  return text;
}

Pairing::Pairing(base::SecondsClock clock) : clock_(std::move(clock)) {}

std::string Pairing::open_locked(std::string code, double ttl) {
  code_ = code;
  // The new number makes the sources' attempts stale; source_locked sets them to zero when a
  // source is next heard from.
  ++code_number_;
  expiry_ = clock_() + ttl;
  consumed_ = false;
  return code;
}

bool Pairing::live_locked(double now) const { return !stopped_ && code_ && now <= expiry_; }

std::string Pairing::open(double ttl) {
  std::string code = draw_code();
  std::lock_guard guard(lock_);
  stopped_ = false;
  // The wrong_times inside sources_ stay, so a source that has used up PAIR_SOURCE_BUDGET is still
  // refused under the new code.
  wrong_times_.clear();
  guessers_.clear();
  return open_locked(std::move(code), ttl);
}

std::optional<std::string> Pairing::renew(double ttl) {
  std::string code = draw_code();
  std::lock_guard guard(lock_);
  if (stopped_) return std::nullopt;
  return open_locked(std::move(code), ttl);
}

std::optional<std::string> Pairing::renew_unless_live(double ttl) {
  std::string code = draw_code();
  std::lock_guard guard(lock_);
  // Tested under the same lock that opens the code, so of two simultaneous requests the second
  // finds the first one's code live and leaves it.
  if (stopped_ || live_locked(clock_())) return std::nullopt;
  return open_locked(std::move(code), ttl);
}

// The source's record with its tries older than the span forgotten and its count against the
// current code; made when it is new, after the one heard from longest ago if there is no room.
Pairing::Source& Pairing::source_locked(std::uint32_t source, double now) {
  auto found = sources_.find(source);
  if (found == sources_.end()) {
    if (sources_.size() >= PAIR_SOURCES_KEPT) {
      const auto last_heard = [](const auto& entry) {
        return entry.second.wrong_times.empty() ? -1.0 : entry.second.wrong_times.back();
      };
      const auto oldest = std::min_element(sources_.begin(), sources_.end(),
                                           [&](const auto& a, const auto& b) { return last_heard(a) < last_heard(b); });
      sources_.erase(oldest);
    }
    found = sources_.emplace(source, Source{}).first;
  }
  Source& from = found->second;
  // Trimmed before try_code looks at the size; a try exactly one span old still counts.
  while (!from.wrong_times.empty() && now - from.wrong_times.front() > PAIR_WRONG_BUDGET_SPAN) {
    from.wrong_times.pop_front();
  }
  if (from.code_number != code_number_) {
    from.code_number = code_number_;
    from.attempts = 0;
  }
  return from;
}

void Pairing::count_wrong_locked(std::uint32_t source, Source& from, double now) {
  ++from.attempts;
  from.wrong_times.push_back(now);
  if (std::find(guessers_.begin(), guessers_.end(), source) == guessers_.end()) guessers_.push_back(source);
  while (!wrong_times_.empty() && now - wrong_times_.front() > PAIR_WRONG_BUDGET_SPAN) wrong_times_.pop_front();
  wrong_times_.push_back(now);
  // The wrong try that fills the budget also withdraws the current code, although it may have time
  // left.
  if (wrong_times_.size() >= static_cast<std::size_t>(PAIR_WRONG_BUDGET)) {
    stopped_ = true;
    code_.reset();
  }
}

CodeResult Pairing::try_code(std::string_view candidate, std::uint32_t source) {
  std::lock_guard guard(lock_);
  const double now = clock_();
  if (!live_locked(now)) return CodeResult::no_pairing;
  // The reference stays valid through count_wrong_locked, which does not touch sources_.
  Source& from = source_locked(source, now);
  // Comes before the comparison, so even the right code is refused here. Refused tries are not
  // recorded: they neither lengthen the source's wait nor use the shared budget.
  if (from.attempts >= PAIR_MAX_ATTEMPTS || from.wrong_times.size() >= static_cast<std::size_t>(PAIR_SOURCE_BUDGET)) {
    return CodeResult::no_pairing;
  }
  if (equal_in_constant_time(candidate, *code_)) {
    // A code pairs once; consumed_ lets a snapshot tell a used code from one that was withdrawn.
    code_.reset();
    consumed_ = true;
    return CodeResult::right;
  }
  count_wrong_locked(source, from, now);
  return CodeResult::wrong;
}

Pairing::Snapshot Pairing::snapshot() const {
  std::lock_guard guard(lock_);
  // A lapsed code is still in code_, so a reader has to compare expiry with now, both taken under
  // one lock.
  return Snapshot{code_, expiry_, consumed_, clock_(), stopped_, guessers_};
}

}  // namespace quenderlin::security
