#include "ui/widgets/card_speech.hpp"

#include <cmath>

#include "ui/drawing/pair_card.hpp"

namespace quenderlin::ui {
namespace {

// The digits one by one, so that a reader spells them instead of reading a number.
QString spelled(const std::string& code) {
  QString out;
  for (const char ch : code) {
    if (!out.isEmpty()) out += QLatin1Char(' ');
    out += QLatin1Char(ch);
  }
  return out;
}

QString unit(int count, const char* one, const char* many) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// Rounded up to the step, so the text never promises more time than is left.
QString spoken_time(double remaining_s) {
  const int stepped = static_cast<int>(std::ceil(remaining_s / SPOKEN_TIME_STEP_S)) * SPOKEN_TIME_STEP_S;
  if (stepped <= 0) return QStringLiteral("Time left: none, a new code follows");
  const int minutes = stepped / 60;
  const int seconds = stepped % 60;
  QString text = QStringLiteral("Time left: ");
  if (minutes > 0) text += unit(minutes, "minute", "minutes");
  if (minutes > 0 && seconds > 0) text += QLatin1Char(' ');
  if (seconds > 0) text += unit(seconds, "second", "seconds");
  return text;
}

}  // namespace

CardSpeech card_speech(const std::optional<std::string>& code, double remaining_s, bool stopped,
                       const std::vector<std::uint32_t>& guessers) {
  if (stopped) {
    // A reader has no width to keep to: the first three addresses and how many more.
    const QString subtitle = stopped_subtitle(guessers, [](const QString&) { return true; });
    return {QStringLiteral("Pair a device. ") + subtitle,
            QString::fromUtf8(STOPPED_HEADING) + QStringLiteral(". ") + QString::fromUtf8(STOPPED_HINT),
            {}};
  }
  const QString heading = QStringLiteral("Pair a device. Enter this code in the mobile app");
  if (!code) return {heading, QStringLiteral("No pairing code yet"), {}};
  return {heading, QStringLiteral("Pairing code ") + spelled(*code), spoken_time(remaining_s)};
}

}  // namespace quenderlin::ui
