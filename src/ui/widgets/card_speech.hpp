#pragma once

// What the pairing card says to a screen reader: the drawn card is one image, so its code, its
// time left and its state are given again as text.
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quenderlin::ui {

// The spoken time moves in steps of this many seconds, so a reader is not told every tick.
inline constexpr int SPOKEN_TIME_STEP_S = 10;

struct CardSpeech {
  QString heading;    // the card's title and subtitle
  QString code;       // "Pairing code 5 2 0 6 5 4", or what stands in the code's place
  QString time_left;  // "Time left: 1 minute 50 seconds"; empty when no code runs
};

// The texts for a card showing code (absent: none yet) with remaining seconds left; a stopped
// pairing says so in the code's place, and names the addresses that guessed as the card does.
CardSpeech card_speech(const std::optional<std::string>& code, double remaining_s, bool stopped,
                       const std::vector<std::uint32_t>& guessers = {});

}  // namespace quenderlin::ui
