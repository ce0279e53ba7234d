/*
 * Checks the colour constants, the parser that turns them into RGB values, and the rounding used
 * for drawing. The expected numbers are written out by hand, so a changed token or rule shows up
 * here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/drawing/brand_tokens.hpp"
#include "ui/drawing/rounding.hpp"

namespace quenderlin::ui {
namespace {

// The last two cases show that repeated leading hashes are dropped and that letter case doesn't
// matter.
TEST(Brand, HexRgbOfEveryToken) {
  const struct {
    std::string_view token;
    Rgb rgb;
  } cases[] = {
      {BRAND.BG, {7, 6, 15}},
      {BRAND.SURFACE, {21, 19, 43}},
      {BRAND.INK, {236, 236, 247}},
      {BRAND.MUTED, {154, 154, 181}},
      {BRAND.FAINT, {94, 94, 124}},
      {BRAND.ACCENT_2, {52, 211, 153}},
      {GRADIENT_BRAND[0], {139, 92, 246}},
      {GRADIENT_BRAND[1], {52, 211, 153}},
      {"##5e5e7c", {94, 94, 124}},
      {"5E5E7C", {94, 94, 124}},
  };
  for (const auto& c : cases) EXPECT_EQ(hex_rgb(c.token), c.rgb) << c.token;
  EXPECT_EQ(NAME, "Quenderlin");
}

TEST(Brand, HexRgbRefusesWhatIsNoColour) {
  for (const std::string_view bad : {"", "#", "#12345", "#12345G"}) {
    EXPECT_THROW(hex_rgb(bad), std::invalid_argument) << bad;
  }
}

// An exact half goes to the even side: 120 × 0.1875 is exactly 22.5 and gives 22, while 7.5 gives
// 8.
TEST(Rounding, HalvesGoToTheEvenNeighbour) {
  const struct {
    double value;
    int rounded;
  } cases[] = {{22.5, 22}, {7.5, 8},  {417.5, 418}, {37.5, 38},         {327.5, 328}, {392.5, 392},
               {0.49, 0},  {2.51, 3}, {584.5, 584}, {120 * 0.1875, 22}, {0.5, 0},     {1.5, 2}};
  for (const auto& c : cases) EXPECT_EQ(round_even(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace quenderlin::ui
