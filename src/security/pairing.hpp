#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"

namespace quenderlin::security {

inline constexpr double PAIR_TTL_TRAY = 120.0;
inline constexpr double PAIR_TTL_CONSOLE = 600.0;
inline constexpr int PAIR_MAX_ATTEMPTS = 5;

// The wrong codes that all codes together may take, whoever renewed them: once PAIR_WRONG_BUDGET
// wrong tries fall within PAIR_WRONG_BUDGET_SPAN seconds, pairing stops until someone at the
// desktop asks for a new code (open). Five wrong tries burn a code, so the budget spans four
// codes. An owner who pairs within the first five tries never meets it; a guesser gets 20
// guesses (a chance of 20 in a million) each time someone at the desktop asks for a code, and
// one who keeps below the budget fewer than 20 a day.
inline constexpr int PAIR_WRONG_BUDGET = 20;
inline constexpr double PAIR_WRONG_BUDGET_SPAN = 24 * 3600.0;

// What a candidate code met.
enum class CodeResult {
  no_pairing,  // no live code: none was opened, it lapsed, was used up or burned by wrong tries,
               // or pairing is stopped
  wrong,       // counted against the code and the budget
  right,       // the code is used up
};

// The one code that a phone may exchange for the shared secret at this moment.
class Pairing {
 public:
  struct Snapshot {
    std::optional<std::string> code;
    double expiry = 0.0;
    bool consumed = false;
    double now = 0.0;      // the pairing's clock when the snapshot was taken
    bool stopped = false;  // the budget of wrong codes is spent: no code until open
  };

  explicit Pairing(base::SecondsClock clock = base::wall_seconds);

  // Someone at the desktop asks for a code (the console's start, "New code", the tray): opens a
  // fresh six-digit code for ttl seconds, replacing any earlier code and its attempts, and
  // gives the budget of wrong codes back.
  std::string open(double ttl);

  // A renewal that nobody at the desktop asked for (a window opened by a phone, the window's
  // tick, the code file): the same as open, but nothing while pairing is stopped.
  std::optional<std::string> renew(double ttl);

  CodeResult try_code(std::string_view candidate);

  Snapshot snapshot() const;

 private:
  std::string open_locked(std::string code, double ttl);

  base::SecondsClock clock_;
  mutable std::mutex lock_;
  std::optional<std::string> code_;
  double expiry_ = 0.0;
  int attempts_ = 0;
  bool consumed_ = false;
  bool stopped_ = false;
  std::deque<double> wrong_times_;  // the wrong tries within the budget's span, oldest first
};

}  // namespace quenderlin::security
