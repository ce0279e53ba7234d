/*
 * Paints the microphone by building a one-colour mask of its shapes and then colouring the covered
 * pixels row by row with the brand gradient. One Transform, chosen for the tile or the free glyph,
 * places the tile corners' radius, the shapes and the gradient's ends, so they scale together.
 * Edges stay hard throughout: a pixel is either replaced or left as it was.
 */
#include "ui/drawing/glyph.hpp"

#include <QPainter>
#include <algorithm>
#include <functional>

#include "ui/drawing/brand_tokens.hpp"
#include "ui/drawing/rounding.hpp"

namespace quenderlin::ui {
namespace {

// Maps design units to pixels.
struct Transform {
  double sc = 1.0;
  double dx = 0.0, dy = 0.0;  // pixel offset after scaling
  double ox = 0.0, oy = 0.0;  // design origin subtracted before scaling
  QPointF operator()(double x, double y) const { return {(x - ox) * sc + dx, (y - oy) * sc + dy}; }
};

// Subtracting 12 centres the glyph vertically: its span of 120 to 416 becomes 108 to 404, leaving
// 108 units on either side of the 512.
Transform tile_transform(int s) { return Transform{s / 512.0, 0.0, 0.0, 0.0, 12.0}; }

Transform free_transform(int s, double pad_frac) {
  const double sc = s * (1.0 - 2.0 * pad_frac) / (MIC_BOT - CAP_TOP);
  return Transform{sc, s / 2.0, s / 2.0, 256.0, 268.0};
}

QColor opaque(std::string_view token) {
  const Rgb c = hex_rgb(token);
  return QColor(c.r, c.g, c.b);
}

void fill_tile(QImage& image, const Transform& t) {
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(opaque(BRAND.SURFACE));
  const double radius = round_even(120.0 * t.sc);
  painter.drawRoundedRect(QRectF(0, 0, image.width(), image.height()), radius, radius);
}

// The five shapes in white on a transparent image; drawn without anti-aliasing, so every pixel
// is either fully covered or untouched.
QImage glyph_mask(int s, const Transform& t, int w) {
  QImage mask(s, s, QImage::Format_ARGB32_Premultiplied);
  mask.fill(Qt::transparent);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double capsule_radius = round_even(48.0 * t.sc);
  p.drawRoundedRect(QRectF(t(208, 120), t(304, 296)), capsule_radius, capsule_radius);

  QPen stroke(Qt::white, w, Qt::SolidLine, Qt::FlatCap);
  p.setPen(stroke);
  p.setBrush(Qt::NoBrush);
  // The holder's band lies inside its circle: stroke along a circle half a width smaller.
  const QRectF holder = QRectF(t(168, 184), t(344, 360)).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0);
  // Angle 0 is at 3 o'clock and a negative span runs clockwise, so this is the lower half of the
  // circle.
  p.drawArc(holder, 0, -180 * 16);
  p.drawLine(t(256, 360), t(256, 416));
  p.drawLine(t(196, 416), t(316, 416));

  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  // The pen's flat caps cut strokes off square; discs as wide as the stroke round off the tips and
  // joints.
  for (const auto& [x, y] : {std::pair{168, 272}, {344, 272}, {256, 416}, {196, 416}, {316, 416}}) {
    p.drawEllipse(t(x, y), w / 2.0, w / 2.0);
  }
  return mask;
}

QRgb gradient_row(double y, double gy0, double gy1) {
  // Rows outside the glyph's span take the nearer end colour. A 64 px tile has ends 13.5 and 50.5,
  // so row 32 gives t = 0.5 and a red of 95.5 before truncation.
  const double t = gy1 == gy0 ? 0.0 : std::clamp((y - gy0) / (gy1 - gy0), 0.0, 1.0);
  const Rgb top = hex_rgb(GRADIENT_BRAND[0]);
  const Rgb bottom = hex_rgb(GRADIENT_BRAND[1]);
  const auto mix = [t](int a, int b) { return truncated(a * (1.0 - t) + b * t); };
  return qRgba(mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 255);
}

}  // namespace

QImage make_mic(double size, bool tile, double pad_frac) {
  const int s = std::max(1, truncated(size));
  QImage image(s, s, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  const Transform t = tile ? tile_transform(s) : free_transform(s, pad_frac);
  if (tile) fill_tile(image, t);

  // Tiny images still get a visible stroke: on a 4 px tile 34 / 128 would round to 0.
  const int w = std::max(1, round_even(34.0 * t.sc));
  const QImage mask = glyph_mask(s, t, w);
  const double gy0 = t(0, CAP_TOP).y();
  const double gy1 = t(0, MIC_BOT).y();
  for (int y = 0; y < s; ++y) {
    const QRgb colour = gradient_row(y, gy0, gy1);
    const auto* mask_row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < s; ++x) {
      if (qAlpha(mask_row[x]) == 255) row[x] = colour;
    }
  }
  return image;
}

QImage make_tray_image() { return make_mic(64, false); }

}  // namespace quenderlin::ui
