#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.hpp"

namespace quenderlin::security {

inline constexpr double PAIR_TTL_TRAY = 120.0;
inline constexpr double PAIR_TTL_CONSOLE = 600.0;
inline constexpr int PAIR_MAX_ATTEMPTS = 5;

// What a candidate code met.
enum class CodeResult {
  no_pairing,  // no live code: none was opened, it lapsed, was used up or burned by wrong tries
  wrong,       // counted against the code
  right,       // the code is used up
};

// The one code that a phone may exchange for the shared secret at this moment.
class Pairing {
 public:
  struct Snapshot {
    std::optional<std::string> code;
    double expiry = 0.0;
    bool consumed = false;
    double now = 0.0;  // the pairing's clock when the snapshot was taken
  };

  explicit Pairing(base::SecondsClock clock = base::wall_seconds);

  // Opens a fresh six-digit code for ttl seconds, replacing any earlier code and its attempts.
  std::string open(double ttl);

  CodeResult try_code(std::string_view candidate);

  Snapshot snapshot() const;

 private:
  base::SecondsClock clock_;
  mutable std::mutex lock_;
  std::optional<std::string> code_;
  double expiry_ = 0.0;
  int attempts_ = 0;
  bool consumed_ = false;
};

}  // namespace quenderlin::security
