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

// The one code that a phone may exchange for the shared secret at this moment.
class Pairing {
 public:
  struct Snapshot {
    std::optional<std::string> code;
    double expiry = 0.0;
    bool consumed = false;
  };

  explicit Pairing(base::SecondsClock clock = base::wall_seconds);

  // Opens a fresh six-digit code for ttl seconds, replacing any earlier code and its attempts.
  std::string open(double ttl);

  // nullopt: no active pairing; false: wrong code; true: right (the code is used up).
  std::optional<bool> try_code(std::string_view candidate);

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
