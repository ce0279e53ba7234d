/*
 * Turns a colour token such as "#15132B" into red, green and blue values, throwing when fewer than
 * six characters follow the "#" or one of the six is no hexadecimal digit.
 */
#include "ui/drawing/brand_tokens.hpp"

#include <stdexcept>
#include <string>

namespace quenderlin::ui {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  throw std::invalid_argument("not a colour token: bad hexadecimal digit");
}

int hex_pair(std::string_view digits, std::size_t at) { return hex_digit(digits[at]) * 16 + hex_digit(digits[at + 1]); }

}  // namespace

Rgb hex_rgb(std::string_view token) {
  while (!token.empty() && token.front() == '#') token.remove_prefix(1);
  // A minimum, not an exact length: characters past the sixth are ignored, so "#15132BFF" also
  // gives 21, 19, 43.
  if (token.size() < 6) throw std::invalid_argument("not a colour token: too short");
  return Rgb{hex_pair(token, 0), hex_pair(token, 2), hex_pair(token, 4)};
}

}  // namespace quenderlin::ui
