/*
 * Checks the Lanczos filter twice: as weight tables, one entry per target pixel with its first
 * source pixel and weights, and as resized images. The weights must sum to 1, stay inside the
 * source and dip below zero. The image test shows what follows: a flat colour survives unchanged,
 * while a hard edge overshoots.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "ui/drawing/lanczos.hpp"

namespace quenderlin::ui {
namespace {

TEST(Lanczos, TapsAreNormalisedSymmetricAndHaveNegativeLobes) {
  // Ratios 3, 2.4, about 1.72 and, as the one enlargement, 0.75.
  for (const auto& [src, dst] : {std::pair{1020, 340}, {1020, 425}, {1002, 584}, {1020, 1360}}) {
    const auto taps = lanczos_taps(src, dst);
    ASSERT_EQ(taps.size(), static_cast<std::size_t>(dst));
    for (const auto& t : taps) {
      EXPECT_NEAR(std::accumulate(t.weights.begin(), t.weights.end(), 0.0), 1.0, 1e-9);
      EXPECT_GE(t.first, 0);
      EXPECT_LE(t.first + static_cast<int>(t.weights.size()), src);
    }
  }
  // Reducing by three: the middle pixel mixes source pixels 0..8 (and beyond), centred on 4.
  const auto mid = lanczos_taps(30, 10)[5];
  // Subtracting first turns a source pixel into an index into the weights.
  const int centre = 16 - mid.first;  // (5 + 0.5) * 3 = 16.5: pixel 16
  EXPECT_NEAR(mid.weights[centre - 2], mid.weights[centre + 2], 1e-12);
  EXPECT_LT(*std::min_element(mid.weights.begin(), mid.weights.end()), 0.0);  // not a tent filter
}

TEST(Lanczos, FlatImageStaysFlatAndEdgesRing) {
  QImage flat(90, 60, QImage::Format_ARGB32);
  flat.fill(qRgba(21, 19, 43, 255));
  const QImage small = lanczos_resize(flat, 30, 20);
  ASSERT_EQ(small.size(), QSize(30, 20));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(small.pixel(x, y), qRgba(21, 19, 43, 255));

  QImage edge(90, 3, QImage::Format_ARGB32);
  for (int x = 0; x < 90; ++x)
    for (int y = 0; y < 3; ++y) edge.setPixel(x, y, x < 45 ? qRgb(0, 0, 0) : qRgb(200, 200, 200));
  // Target pixel 14 covers source columns 42..44 and pixel 15 covers 45..47, mirror images about
  // the edge at 45, so their values add up to 200.
  const QImage reduced = lanczos_resize(edge, 30, 1);
  EXPECT_EQ(qRed(reduced.pixel(0, 0)), 0);
  EXPECT_EQ(qRed(reduced.pixel(29, 0)), 200);
  EXPECT_EQ(qRed(reduced.pixel(15, 0)), 200 - qRed(reduced.pixel(14, 0)));  // symmetric about the edge
  EXPECT_GT(qRed(reduced.pixel(16, 0)), 200);                               // overshoot next to the edge
}

}  // namespace
}  // namespace quenderlin::ui
