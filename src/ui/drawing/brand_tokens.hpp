#pragma once

// The brand's tokens: the palette, the gradient, the display name and the font families. These
// are the only values the desktop surfaces read for colour and type.
#include <array>
#include <string_view>

namespace quenderlin::ui {

struct Palette {
  std::string_view BG = "#07060F";
  std::string_view SURFACE = "#15132B";
  std::string_view INK = "#ECECF7";
  std::string_view MUTED = "#9A9AB5";
  std::string_view FAINT = "#5E5E7C";
  std::string_view ACCENT_2 = "#34D399";
};

inline constexpr Palette BRAND{};
inline constexpr std::array<std::string_view, 2> GRADIENT_BRAND{"#8B5CF6", "#34D399"};
inline constexpr std::string_view NAME = "Quenderlin";
inline constexpr std::string_view FONT = "Segoe UI";
inline constexpr std::string_view FONT_MONO = "Consolas";

struct Rgb {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

// The channels of a colour token: leading "#" removed, then three pairs of hexadecimal digits.
// Throws std::invalid_argument on text that does not hold them.
Rgb hex_rgb(std::string_view token);

}  // namespace quenderlin::ui
