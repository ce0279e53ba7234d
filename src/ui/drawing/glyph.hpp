#pragma once

// The microphone glyph, drawn from a fixed geometry in a 512-unit design space.
#include <QImage>

namespace quenderlin::ui {

// Glyph design space: 512 by 512 units, y growing downwards.
inline constexpr double CAP_TOP = 120.0;
inline constexpr double MIC_BOT = 416.0;

// A size by size RGBA image of the glyph: on a rounded SURFACE tile, or (tile false) centred on
// a transparent background with pad_frac of the height left free above and below.
QImage make_mic(double size, bool tile = true, double pad_frac = 0.08);

// The 64 by 64 tray icon: the glyph without a tile.
QImage make_tray_image();

}  // namespace quenderlin::ui
