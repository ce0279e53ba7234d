#include <gtest/gtest.h>

#include <algorithm>

#include "ui/drawing/brand_tokens.hpp"
#include "ui/drawing/glyph.hpp"

namespace quenderlin::ui {
namespace {

// The gradient colour of a pixel row for a glyph spanning gy0..gy1.
QRgb row_colour(int y, double gy0, double gy1) {
  const double t = std::clamp((y - gy0) / (gy1 - gy0), 0.0, 1.0);
  const Rgb a = hex_rgb(GRADIENT_BRAND[0]), b = hex_rgb(GRADIENT_BRAND[1]);
  const auto mix = [t](int p, int q) { return static_cast<int>(p * (1 - t) + q * t); };
  return qRgba(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255);
}

int opaque_in_row(const QImage& img, int y) {
  int n = 0;
  for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) == 255;
  return n;
}

TEST(Glyph, TrayImageIsOpaqueGradientOnTransparency) {
  const QImage img = make_tray_image();
  ASSERT_EQ(img.size(), QSize(64, 64));
  const double gy0 = 5.12, gy1 = 58.88;
  int first_row = -1;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const QRgb p = img.pixel(x, y);
      if (qAlpha(p) == 0) continue;
      ASSERT_EQ(p, row_colour(y, gy0, gy1)) << x << "," << y;
      if (first_row < 0) first_row = y;
    }
  }
  EXPECT_EQ(first_row, 5);  // the capsule's top at y 5.12
  EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
}

TEST(Glyph, TrayStrokeIsSixPixels) {
  const QImage img = make_tray_image();
  EXPECT_EQ(opaque_in_row(img, 53), 6);  // the stem, between holder and base
  // The base line's band: six rows through the middle of the base, each holding the full base.
  int base_rows = 0;
  for (int y = 50; y < 64; ++y) base_rows += qAlpha(img.pixel(24, y)) == 255;
  EXPECT_EQ(base_rows, 6);
}

TEST(Glyph, HolderCapsStandOutBeyondTheBand) {
  const QImage img = make_tray_image();
  // Left cap centred at (16.02, 32.73), radius 3: its outer half covers x 13 on that row.
  EXPECT_EQ(qAlpha(img.pixel(13, 32)), 255);
  EXPECT_EQ(qAlpha(img.pixel(12, 32)), 0);
}

TEST(Glyph, TileFormHasSurfaceTileAndTransparentCorners) {
  for (const int size : {64, 96, 222}) {
    const QImage img = make_mic(size);
    ASSERT_EQ(img.size(), QSize(size, size));
    const double sc = size / 512.0;
    const double gy0 = (120 - 12) * sc, gy1 = (416 - 12) * sc;
    const Rgb s = hex_rgb(BRAND.SURFACE);
    const QRgb surface = qRgba(s.r, s.g, s.b, 255);
    for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)}) {
      EXPECT_EQ(qAlpha(img.pixel(corner)), 0) << size;
    }
    EXPECT_EQ(img.pixel(size / 2, 2), surface) << size;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const QRgb p = img.pixel(x, y);
        const bool allowed = qAlpha(p) == 0 || p == surface || p == row_colour(y, gy0, gy1);
        ASSERT_TRUE(allowed) << size << ": " << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace quenderlin::ui
