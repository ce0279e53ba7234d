/*
 * Draws the pairing card off screen and checks it pixel by pixel, mostly at scale 3, where the
 * image is 1020 by 1002. Several tests draw two cards that differ in one input and require equal
 * pixels outside the region that input may touch, then count the changes inside it. The others
 * sample single points whose colour must be an exact brand token. The subtitle's wording is tested
 * apart from the drawing, with a text-length limit in place of measured widths.
 */
#include <gtest/gtest.h>

#include "ui/drawing/brand_tokens.hpp"
#include "ui/drawing/pair_card.hpp"

namespace quenderlin::ui {
namespace {

// Opaque, because QImage::pixel returns the alpha too and the comparisons are exact.
QRgb token(std::string_view t) {
  const Rgb c = hex_rgb(t);
  return qRgba(c.r, c.g, c.b, 255);
}

class PairCardTest : public testing::Test {
 protected:
  PairCard card(bool hover, double scale, double frac, const QString& code = "123456") {
    return build_pair_image(code, hover, scale, frac, fonts_);
  }
  FontCache fonts_;
};

TEST_F(PairCardTest, SizeAndButtonBoxPerScale) {
  // Products that end in a half go to the even neighbour: 334 * 1.25 = 417.5 gives 418, but 334 *
  // 1.75 = 584.5 gives 584. The box holds left, top, right and bottom, not a width and height.
  const struct {
    double scale;
    QSize size;
    PixelBox box;
  } cases[] = {
      {1.0, {340, 334}, {30, 262, 310, 314}},   {1.25, {425, 418}, {38, 328, 388, 392}},
      {1.5, {510, 501}, {45, 393, 465, 471}},   {1.75, {595, 584}, {52, 458, 542, 550}},
      {3.0, {1020, 1002}, {90, 786, 930, 942}},
  };
  for (const auto& c : cases) {
    const PairCard result = card(false, c.scale, 1.0);
    EXPECT_EQ(result.image.size(), c.size) << c.scale;
    EXPECT_EQ(result.button, c.box) << c.scale;
  }
}

TEST_F(PairCardTest, StoppedCardChangesOnlyTheSubtitleAndTheCodeBox) {
  const QImage live = card(false, 3.0, 0.5).image;
  const QImage stopped = build_pair_image("------", false, 3.0, 0.5, fonts_, true).image;
  // QRect takes a width and height, so the code box spans x 90..929 and y 522..731. The subtitle
  // band is 20 units high from unit 148, times the scale of 3.
  const QRect subtitle(0, 148 * 3, 1020, 20 * 3), box(90, 522, 840, 210);
  int changed_in_box = 0;
  for (int y = 0; y < live.height(); ++y) {
    for (int x = 0; x < live.width(); ++x) {
      const bool differs = live.pixel(x, y) != stopped.pixel(x, y);
      if (box.contains(x, y)) {
        changed_in_box += differs;
      } else if (!subtitle.contains(x, y)) {
        ASSERT_FALSE(differs) << x << "," << y;
      }
    }
  }
  EXPECT_GT(changed_in_box, 1000);
  // No ring: its track (outer radius 33 around (162, 627)) is the box's own colour.
  EXPECT_NE(live.pixel(162, 627 - 30), token(BRAND.SURFACE));
  EXPECT_EQ(stopped.pixel(162, 627 - 30), token(BRAND.SURFACE));
}

TEST(StoppedSubtitle, NamesAsManyAddressesAsFit) {
  const std::vector<std::uint32_t> twenty = [] {
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 1; i <= 20; ++i) v.push_back(0xC0A80100 + i);
    return v;
  }();
  // Builds the "does it fit" test that stopped_subtitle asks about a candidate text, here by
  // counting characters.
  const auto shorter_than = [](int n) { return [n](const QString& t) { return t.size() <= n; }; };
  EXPECT_EQ(stopped_subtitle({}, shorter_than(100)), QString::fromUtf8(STOPPED_SUBTITLE));
  // Four names would take 79 characters and still fit in 100, so it is the cap of three names that
  // decides here, not the width.
  EXPECT_EQ(stopped_subtitle(twenty, shorter_than(100)).toStdString(),
            "Wrong codes from 192.168.1.1, 192.168.1.2, 192.168.1.3 and 17 more");
  // Three names need 66 characters, two need 53: a limit of 55 leaves two, and the limit of 50
  // below leaves one.
  EXPECT_EQ(stopped_subtitle(twenty, shorter_than(55)).toStdString(),
            "Wrong codes from 192.168.1.1, 192.168.1.2 and 18 more");
  EXPECT_EQ(stopped_subtitle(twenty, shorter_than(50)).toStdString(), "Wrong codes from 192.168.1.1 and 19 more");
  // This text has 29 characters and does not fit in 10 either: the shortest form is the last
  // resort and comes back regardless.
  EXPECT_EQ(stopped_subtitle(twenty, shorter_than(10)).toStdString(), "Wrong codes from 20 addresses");
  EXPECT_EQ(stopped_subtitle({0x0A000002}, shorter_than(100)).toStdString(), "Wrong codes from 10.0.0.2");
}

TEST_F(PairCardTest, StoppedCardNamesTheGuessersUnderTheHeadline) {
  const QImage unnamed = build_pair_image("------", false, 3.0, 0.5, fonts_, true).image;
  const QImage named = build_pair_image("------", false, 3.0, 0.5, fonts_, true, {0x0A000002, 0x0A000003}).image;
  // The names may alter this band and nothing else; the loop stops at the first differing pixel
  // outside it, so what it counts lies inside.
  const QRect subtitle(0, 148 * 3, 1020, 20 * 3);
  int changed = 0;
  for (int y = 0; y < named.height(); ++y) {
    for (int x = 0; x < named.width(); ++x) {
      const bool differs = named.pixel(x, y) != unnamed.pixel(x, y);
      if (!subtitle.contains(x, y)) {
        ASSERT_FALSE(differs) << x << "," << y;
      }
      changed += differs;
    }
  }
  EXPECT_GT(changed, 100);
}

TEST_F(PairCardTest, HoverChangesOnlyTheButtonsBrightness) {
  const QImage plain = card(false, 3.0, 0.7).image;
  const QImage lit = card(true, 3.0, 0.7).image;
  const QRect button(90, 786, 840, 156);
  int brighter = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      const QRgb a = plain.pixel(x, y), b = lit.pixel(x, y);
      if (!button.contains(x, y)) {
        ASSERT_EQ(a, b) << x << "," << y;
        continue;
      }
      // A pixel showing the card's background must do so in both images, which pins the button's
      // rounded outline while its colours change.
      ASSERT_EQ(a == token(BRAND.BG), b == token(BRAND.BG)) << "shape differs at " << x << "," << y;
      ASSERT_GE(qRed(b), qRed(a));
      ASSERT_GE(qGreen(b), qGreen(a));
      ASSERT_GE(qBlue(b), qBlue(a));
      brighter += a != b;
    }
  }
  // More than half of the button's 131040 pixels must change, so a lit border or label alone would
  // not pass.
  EXPECT_GT(brighter, 840 * 156 / 2);
  // Left end of the gradient, away from the label: every channel times 1.12, truncated, capped.
  const QRgb p = plain.pixel(120, 864), h = lit.pixel(120, 864);
  // For example, 101 becomes 113 (from 113.12) and 230 becomes 255 (from 257.6).
  EXPECT_EQ(qRed(h), std::min(255, static_cast<int>(qRed(p) * 1.12)));
  EXPECT_EQ(qGreen(h), std::min(255, static_cast<int>(qGreen(p) * 1.12)));
  EXPECT_EQ(qBlue(h), std::min(255, static_cast<int>(qBlue(p) * 1.12)));
}

TEST_F(PairCardTest, RingArcFollowsTheShareLeft) {
  // Ring centre (162, 627), band from radius 24 to 33: sample at radius 28 on four sides.
  const QPoint top(162, 599), right(190, 627), bottom(162, 655), left(134, 627);
  // The arc grows clockwise from the top: right is reached at 0.25, bottom at 0.5 and left at
  // 0.75. So 0.3 covers the right sample alone, and 0.6 the right and bottom ones.
  const struct {
    double frac;
    bool top, right, bottom, left;  // true where the arc covers the track
  } cases[] = {
      {0.0, false, false, false, false},
      {0.3, false, true, false, false},
      {0.6, false, true, true, false},
      {1.0, true, true, true, true},
  };
  for (const auto& c : cases) {
    const QImage img = card(false, 3.0, c.frac).image;
    const auto expect = [&](QPoint p, bool arc) {
      EXPECT_EQ(img.pixel(p), token(arc ? BRAND.ACCENT_2 : BRAND.FAINT)) << c.frac << " at " << p.x() << "," << p.y();
    };
    expect(right, c.right);
    expect(bottom, c.bottom);
    expect(left, c.left);
    // The arc starts at the top, so for a partial share this sample lies right on its end and has
    // no definite colour.
    if (c.frac == 0.0 || c.frac == 1.0) expect(top, c.top);
  }
}

TEST_F(PairCardTest, GlyphTileSitsAtItsPlace) {
  const QImage img = card(false, 3.0, 1.0).image;
  EXPECT_EQ(img.pixel(399, 72), token(BRAND.BG));                 // the tile's transparent corner
  EXPECT_EQ(img.pixel(399 + 111, 72 + 3), token(BRAND.SURFACE));  // the tile's top edge
  EXPECT_EQ(img.pixel(95, 627), token(BRAND.SURFACE));            // the code box
}

TEST_F(PairCardTest, HyphensAreLaidOutLikeDigits) {
  // The ink of both code texts spans the same columns' middle: centred on x 510.
  for (const QString& code : {QStringLiteral("------"), QStringLiteral("888888")}) {
    const QImage img = card(false, 3.0, 1.0, code).image;
    int first = -1, last = -1;
    // Starts right of the ring, which ends at x 195, and stops at the box's right edge. Row 627 is
    // the box's middle, where hyphens have ink too.
    for (int x = 200; x < 930; ++x) {
      if (img.pixel(x, 627) == token(BRAND.SURFACE)) continue;
      if (first < 0) first = x;
      last = x;
    }
    // Still -1 if the row held no ink at all; the midpoint below would then mean nothing.
    ASSERT_GE(first, 0) << code.toStdString();
    EXPECT_NEAR((first + last) / 2.0, 510.0, 30.0) << code.toStdString();
  }
}

}  // namespace
}  // namespace quenderlin::ui
