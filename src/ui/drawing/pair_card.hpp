#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// The pairing card: glyph, headings, the code in its box with a countdown ring, and the
// "New code" button; drawn at three times its size and reduced with a Lanczos filter.
#include <QImage>
#include <QString>

#include "ui/drawing/fonts.hpp"

namespace quenderlin::ui {

inline constexpr int WIN_W = 340;
inline constexpr int WIN_H = 334;
inline constexpr int RENDER_SCALE = 3;
inline constexpr int FONT_BODY = 13;
inline constexpr int FONT_DISPLAY = 32;

// A box in image pixels, both corners inclusive.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool contains(int x, int y) const { return x0 <= x && x <= x1 && y0 <= y && y <= y1; }
  bool operator==(const PixelBox&) const = default;
};

struct PairCard {
  QImage image;
  PixelBox button;
};

// The card for a code text ("------" when there is none) at a display scale; frac is the share
// of the code's lifetime left (0 to 1), hover whether the pointer is over the button. A stopped
// card (too many wrong codes) says so in the code's place, with an empty ring, and names under
// the headline the addresses that sent the wrong codes (`guessers`, as many as fit).
PairCard build_pair_image(const QString& code, bool hover, double scale, double frac, FontCache& fonts,
                          bool stopped = false, const std::vector<std::uint32_t>& guessers = {});

// The subtitle of a stopped card: "Wrong codes from 10.0.0.2, 10.0.0.3 and 18 more" with as
// many addresses as `fits` lets through, at least "Wrong codes from 20 addresses"; the plain
// STOPPED_SUBTITLE when nobody is named.
QString stopped_subtitle(const std::vector<std::uint32_t>& guessers, const std::function<bool(const QString&)>& fits);

// The lines of a stopped card: under the headline, and the two in the code's box.
inline constexpr const char* STOPPED_SUBTITLE = "Too many wrong codes were tried";
inline constexpr const char* STOPPED_HEADING = "Pairing stopped";
inline constexpr const char* STOPPED_HINT = "Press New code to pair";

// The card's size in image pixels at a display scale.
QSize pair_card_size(double scale);

// The button box at a display scale, from its logical corners.
PixelBox pair_button_box(double scale);

}  // namespace quenderlin::ui
