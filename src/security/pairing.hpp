#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.hpp"

namespace quenderlin::security {

inline constexpr double PAIR_TTL_TRAY = 120.0;
inline constexpr double PAIR_TTL_CONSOLE = 600.0;
// Wrong tries that one source address may make against one code; after them that source meets
// no pairing for the rest of the code's life, while every other source can still pair with it.
inline constexpr int PAIR_MAX_ATTEMPTS = 5;

// Wrong tries that one source address may make within PAIR_WRONG_BUDGET_SPAN, across every code
// (also across "New code"): two codes' worth. Past it the source meets no pairing until its
// tries are a span old.
inline constexpr int PAIR_SOURCE_BUDGET = 10;

// The wrong codes that all sources together may make within PAIR_WRONG_BUDGET_SPAN seconds,
// whoever renewed the codes: after PAIR_WRONG_BUDGET of them pairing stops until someone at the
// desktop asks for a new code (open). At most PAIR_SOURCE_BUDGET come from one address, so only
// ten addresses or more can stop pairing; a guesser has a chance of 100 in a million (0.01 %)
// each time someone at the desktop asks for a code.
inline constexpr int PAIR_WRONG_BUDGET = 100;
inline constexpr double PAIR_WRONG_BUDGET_SPAN = 24 * 3600.0;

// Sources whose wrong tries are remembered at most; the ones heard from longest ago go first.
inline constexpr std::size_t PAIR_SOURCES_KEPT = 1024;

// The sources as people read them: "10.0.0.2, 10.0.0.3 and 10.0.0.9", or past `named` of them
// "10.0.0.2, 10.0.0.3, 10.0.0.4 and 17 more".
std::string source_list(const std::vector<std::uint32_t>& sources, std::size_t named = 3);

// What a candidate code met.
enum class CodeResult {
  no_pairing,  // no live code (none was opened, it lapsed or was used up), pairing is stopped,
               // or this source has spent its share of wrong tries
  wrong,       // counted against the source and the budget
  right,       // the code is used up
};

// The one code that a phone may exchange for the shared secret at this moment. Sources are
// IPv4 addresses in host byte order.
class Pairing {
 public:
  struct Snapshot {
    std::optional<std::string> code;
    double expiry = 0.0;
    bool consumed = false;
    double now = 0.0;      // the pairing's clock when the snapshot was taken
    bool stopped = false;  // the budget of wrong codes is spent: no code until open
    // The sources of the wrong tries since the last open, in the order of their first.
    std::vector<std::uint32_t> guessers;
  };

  explicit Pairing(base::SecondsClock clock = base::wall_seconds);

  // Someone at the desktop asks for a code (the console's start, "New code", the tray): opens a
  // fresh six-digit code for ttl seconds, replacing any earlier code and the sources' tries
  // against it, and gives the budget of wrong codes back.
  std::string open(double ttl);

  // A renewal that nobody at the desktop asked for (the window's tick, the code file): the same
  // as open, but nothing while pairing is stopped.
  std::optional<std::string> renew(double ttl);

  // What a phone's request for the window may do: renew as above only when no code is live (none
  // was opened, it lapsed or was used up). Gives the new code, or nothing when it opened none.
  std::optional<std::string> renew_unless_live(double ttl);

  CodeResult try_code(std::string_view candidate, std::uint32_t source = 0);

  Snapshot snapshot() const;

 private:
  struct Source {
    std::uint64_t code_number = 0;  // the code that `attempts` counts against
    int attempts = 0;
    std::deque<double> wrong_times;  // within the span, oldest first
  };

  std::string open_locked(std::string code, double ttl);
  bool live_locked(double now) const;
  Source& source_locked(std::uint32_t source, double now);
  void count_wrong_locked(std::uint32_t source, Source& from, double now);

  base::SecondsClock clock_;
  mutable std::mutex lock_;
  std::optional<std::string> code_;
  std::uint64_t code_number_ = 0;  // grows with every code opened
  double expiry_ = 0.0;
  bool consumed_ = false;
  bool stopped_ = false;
  std::deque<double> wrong_times_;  // the wrong tries of all sources within the span, oldest first
  std::map<std::uint32_t, Source> sources_;
  std::vector<std::uint32_t> guessers_;
};

}  // namespace quenderlin::security
